// A second process for the tests: it holds a global shortcut, or starts as a second copy.
//   skrivo_windows_probe hold-hotkey ACCELERATOR READY-EVENT RELEASE-EVENT
//     registers the shortcut, signals READY-EVENT, and holds it until RELEASE-EVENT; exit 0,
//     or 2 when the shortcut could not be registered.
//   skrivo_windows_probe start INSTANCE-NAME
//     claims the single instance INSTANCE-NAME; exit 0 after handing over to the running copy,
//     3 if it became the first copy itself, 4 on failure.
#include <windows.h>

#include <cstdio>
#include <string>

#include "child_process.hpp"
#include "single_instance.hpp"
#include "wide_text.hpp"
#include "windows_hotkeys.hpp"

using namespace skrivo;
using namespace skrivo::windows_platform;

namespace {

int hold_hotkey(const std::wstring& accelerator, const std::wstring& ready,
                const std::wstring& release) {
  HANDLE ready_event = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready.c_str());
  HANDLE release_event = OpenEventW(SYNCHRONIZE, FALSE, release.c_str());
  if (!ready_event || !release_event) return 4;
  WindowsHotkeys hotkeys([] {});
  auto text = to_utf8(accelerator);
  if (!text || !hotkeys.register_shortcut(*text)) return 2;
  SetEvent(ready_event);
  windows_testing::ChildProcess::wait_for(release_event, {}, INFINITE);
  return 0;
}

int start(const std::wstring& name) {
  std::unique_ptr<SingleInstance> instance;
  auto outcome = SingleInstance::claim([] {}, instance, name);
  if (!outcome) {
    std::fprintf(stderr, "%s\n", outcome.error().c_str());
    return 4;
  }
  return *outcome == SingleInstance::Outcome::handed_over ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"hold-hotkey" && argc == 5) return hold_hotkey(argv[2], argv[3], argv[4]);
  if (command == L"start" && argc == 3) return start(argv[2]);
  std::fprintf(stderr,
               "usage: skrivo_windows_probe hold-hotkey ACCEL READY RELEASE | start NAME\n");
  return 64;
}
