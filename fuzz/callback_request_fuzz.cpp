// Any bytes a local client sends to the sign-in callback get a decision without crashing; a
// code is handed on only when it is 1 to 256 bytes of UTF-8, and bytes that are not UTF-8 are
// never answered.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "auth/callback_request.hpp"
#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  // A short state keeps the accepting branches within the fuzzer's reach.
  const auto decision = skrivo::auth::decide_callback(head, "st");
  using Kind = skrivo::auth::CallbackDecision::Kind;

  if ((decision.kind == Kind::drop) == skrivo::utf8::is_valid(head)) std::abort();
  if (decision.kind == Kind::code) {
    if (decision.code.empty() || decision.code.size() > skrivo::auth::kMaxCodeBytes) std::abort();
    if (!skrivo::utf8::is_valid(decision.code)) std::abort();
  } else if (!decision.code.empty()) {
    std::abort();
  }
  if (decision.page().has_value() == (decision.kind == Kind::drop)) std::abort();
  return 0;
}
