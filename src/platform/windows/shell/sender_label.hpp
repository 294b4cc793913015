#pragma once
// Which window a page message came from: told by the web view that received it, never by the
// message itself.

#include <array>
#include <optional>

#include "app/window_label.hpp"

namespace skrivo::windows_platform {

// `views` holds each window's web view in label order (null where none was made yet); the
// label of the one that is `sender`, or nothing for a view that is not ours.
std::optional<WindowLabel> label_of_sender(const std::array<const void*, 3>& views, const void* sender);

}  // namespace skrivo::windows_platform
