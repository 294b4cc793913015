#pragma once
// The failure strings the pages tell apart. A command fails with one of these or with a text of
// its own (a file error, an argument error), which the pages show as "error".

#include <array>
#include <string_view>

namespace skrivo::failure {

inline constexpr std::string_view signed_out = "signed_out";
inline constexpr std::string_view offline = "offline";
inline constexpr std::string_view ai_unavailable = "ai_unavailable";
inline constexpr std::string_view duplicate = "duplicate";
inline constexpr std::string_view no_notebook = "no_notebook";
// Made by the card page when no notebook suits the word's script; the core never sends it.
inline constexpr std::string_view no_notebook_for_language = "no_notebook_for_language";
inline constexpr std::string_view cancelled = "cancelled";
inline constexpr std::string_view timeout = "timeout";
inline constexpr std::string_view taken = "taken";
inline constexpr std::string_view error = "error";

inline constexpr std::array<std::string_view, 10> kAll = {
    signed_out, offline, ai_unavailable, duplicate, no_notebook, no_notebook_for_language,
    cancelled,  timeout, taken,          error,
};

}  // namespace skrivo::failure
