#include "capture/capture_step.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "util/trace.hpp"

namespace skrivo {
namespace {

void read_and_present(AppState& app, platform::ActivationToken token) {
  Capture capture = app.platform.selection.read_selection();
  // How it was read, never what.
  SKRIVO_TRACE("capture via %s, %zu bytes of text, %s context, %s app", std::string(via_name(capture.via)).c_str(),
               capture.text ? capture.text->size() : 0, capture.context ? "with" : "no",
               capture.app ? "named" : "no");
  present_capture(app, std::move(capture), token);
}

}  // namespace

void capture_on_press(AppState& app, platform::ActivationToken token) {
  SKRIVO_TRACE("shortcut pressed");
  try {
    std::thread([&app, token] { read_and_present(app, token); }).detach();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "error while reading the selection: %s\n", error.what());
    std::fflush(stderr);
    std::_Exit(1);
  }
}

}  // namespace skrivo
