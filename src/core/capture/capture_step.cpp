#include "capture/capture_step.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "api/state_snapshot.hpp"
#include "util/result_within.hpp"
#include "util/trace.hpp"

namespace skrivo {
namespace {

// How long a press waits for the card's first `state` (the service is asked for the notebooks)
// before the card opens without it and its page asks itself: a service that does not answer must
// not hold the card back.
constexpr std::chrono::milliseconds kCardStateWait{100};

void read_and_present(AppState& app, platform::ActivationToken token) {
  // The card asks for `state` first thing when it opens. Read here, off the main thread, it comes
  // with "popup:open" and spares the page and the program a round trip while the user waits. It is
  // asked for at the press, so the service answers while the selection is read. The app lives as
  // long as the program, so a read that outlasts the wait may finish alone.
  StartedWork<Json> state([&app] { return state_snapshot(app, std::nullopt); });
  Capture capture = app.platform.selection.read_selection();
  // Another application's text, or a file name, may be any bytes; from here on it is UTF-8.
  make_text_valid(capture);
  // How it was read, never what.
  SKRIVO_TRACE("capture via %s, %zu bytes of text, %s context, %s app",
               std::string(via_name(capture.via)).c_str(), capture.text ? capture.text->size() : 0,
               capture.context ? "with" : "no", capture.app ? "named" : "no");
  std::string answers;
  if (std::optional<Json> snapshot = state.take_within(kCardStateWait)) {
    (*snapshot)["capture"] = capture_to_json(capture);
    answers =
        Json{{"state", std::move(*snapshot)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  present_capture(app, std::move(capture), token, answers);
}

}  // namespace

void capture_on_press(AppState& app, platform::ActivationToken token) {
  SKRIVO_TRACE("shortcut pressed");
  try {
    std::thread([&app, token] {
      // Nothing above this thread could catch: a press that fails is lost, never the program.
      try {
        read_and_present(app, token);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "error while reading the selection: %s\n", error.what());
        std::fflush(stderr);
      }
    }).detach();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "error while reading the selection: %s\n", error.what());
    std::fflush(stderr);
    std::_Exit(1);
  }
}

}  // namespace skrivo
