#pragma once
// One capture: the text to look up, where it came from and how it was read.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/geometry.hpp"

namespace skrivo {

enum class Permission { granted, missing, not_needed };
// `primary_selection`: X11's PRIMARY selection of the application in front.
enum class CaptureVia { accessibility, primary_selection, clipboard, typed, none };

std::string_view permission_name(Permission permission);
std::string_view via_name(CaptureVia via);

inline constexpr std::size_t kCaptureTextLimit = 1000;  // scalar values

struct Capture {
  std::optional<Rect> anchor;  // where to place the card; never serialised
  std::optional<std::string> text;
  std::optional<std::string> context;
  std::optional<std::string> app;
  Permission permission = Permission::not_needed;
  CaptureVia via = CaptureVia::none;
};

// Trims Unicode White_Space at both ends and keeps at most 1000 scalar values; nothing when
// no text remains. Ill-formed UTF-8 is read with replacement characters.
std::optional<std::string> apply_capture_text_rule(std::string_view raw);

// Makes the text, context and application name well-formed UTF-8 (see utf8::make_valid): a
// reader hands over what another application or a file name gave it.
void make_text_valid(Capture& capture);

// The form the pages read: text, context, app, permission, via (anchor is left out).
nlohmann::ordered_json capture_to_json(const Capture& capture);

// Equal for two captures exactly when the pages would draw them alike.
std::string capture_key(const Capture& capture);

}  // namespace skrivo
