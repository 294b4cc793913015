#pragma once
// A D-Bus interface's methods as a table of an object's member functions, each called with its
// arguments as GDBus has checked them against the interface's description.

#include <gio/gio.h>

#include <cstddef>
#include <string_view>

namespace skrivo::linux_platform {

template <class Owner>
struct DbusMethod {
  std::string_view name;
  void (Owner::*run)(GVariant* parameters, GDBusMethodInvocation* invocation);
};

// The entry of `table` named `name`; nothing when there is none.
template <class Entry, std::size_t N>
const Entry* find_named(const Entry (&table)[N], std::string_view name) {
  for (const Entry& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace skrivo::linux_platform
