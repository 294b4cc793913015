// A program run as a user who reads and answers its message boxes, for the installer's test:
// every message box shown while it runs is printed, one line of text each, and closed with OK.
//   skrivo_answer_message_boxes PROGRAM [ARGS...]
// Exit: the program's own code; 64 on a wrong command line, 65 when the program could not start.
// The arguments are passed on quoted where they hold a space; none may hold a quotation mark.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

#include "wide_text.hpp"

namespace {

// A message box is a dialog; its text is the static control 0xFFFF.
constexpr const wchar_t* kDialogClass = L"#32770";
constexpr int kMessageTextId = 0xFFFF;

std::wstring command_line(int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (!line.empty()) line += L' ';
    line += arg.find_first_of(L" \t") == std::wstring::npos ? arg : L"\"" + arg + L"\"";
  }
  return line;
}

// Prints and closes every shown message box not answered yet.
void answer_boxes(std::set<HWND>& answered) {
  for (HWND box = FindWindowExW(nullptr, nullptr, kDialogClass, nullptr); box;
       box = FindWindowExW(nullptr, box, kDialogClass, nullptr)) {
    if (!IsWindowVisible(box) || answered.contains(box)) continue;
    answered.insert(box);
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, kMessageTextId, text, static_cast<int>(std::size(text)));
    const auto utf8 = skrivo::windows_platform::to_utf8(text);
    std::printf("%s\n", utf8 ? utf8->c_str() : "");
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: skrivo_answer_message_boxes PROGRAM [ARGS...]\n");
    return 64;
  }
  std::wstring line = command_line(argc, argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "could not start the program: %s\n",
                 skrivo::windows_platform::last_error_text().c_str());
    return 65;
  }
  CloseHandle(process.hThread);
  std::set<HWND> answered;
  bool ended = false;
  while (!ended) {
    ended = WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0;
    answer_boxes(answered);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
