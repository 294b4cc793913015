// The runtime version the stand-in acts as, and which of the interfaces a program asks for a
// runtime of that version has: an older runtime refuses the newer ones at QueryInterface.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <WebView2.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace skrivo::webview2_standin {

struct RuntimeVersion {
  std::array<unsigned, 4> parts{};
};

// Four decimal numbers between dots ("1.0.705.50"); anything else is no version.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// Whether a runtime of that version answers QueryInterface for id: the interfaces the SDK's
// reference says a later release brought need that release; every other one is there from the
// start. Only the last two numbers count, the ones a runtime's version ("131.0.2903.40") and the
// SDK release it came with ("1.0.2903.40") share.
bool runtime_offers(const RuntimeVersion& runtime, REFIID id);

// SKRIVO_WEBVIEW2_STANDIN_VERSION, when it names a version (a note on stderr when it names none).
std::optional<std::wstring> chosen_runtime_version();
// The version the stand-in reports without a connection: the chosen one, else the runtime
// version the SDK targets.
std::wstring reported_runtime_version();
// The version the stand-in acts as, read when a view is made: every object of the view keeps it.
RuntimeVersion acted_runtime_version();

}  // namespace skrivo::webview2_standin
