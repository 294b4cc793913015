#pragma once
// A tray icon whose rectangle a test sets.

#include <optional>

#include "system/tray.hpp"

namespace skrivo::testing {

class FakeTray final : public platform::Tray {
 public:
  std::optional<Rect> at;
  std::optional<Rect> rectangle() const override { return at; }
};

}  // namespace skrivo::testing
