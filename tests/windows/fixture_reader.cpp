// A small application in front for the selection reader's tests: a window with an edit control
// and a password edit, one of them focused with text selected.
//   skrivo_fixture_reader READY-EVENT select TEXT WORD   the edit holds TEXT, WORD selected
//   skrivo_fixture_reader READY-EVENT password SECRET    the password edit holds SECRET, selected
//   skrivo_fixture_reader READY-EVENT ignore-copy TEXT   the edit holds TEXT, all selected, and
//                                                        does nothing on Ctrl+C
// Signals READY-EVENT once its window is in front with the focus; runs until it is ended. Built
// twice: with a version resource (FileDescription "Fixture Reader") and without one.
#include <windows.h>

#include <string>

namespace {

WNDPROC edit_procedure = nullptr;

// An edit control that ignores the copy: as an application does that has no copy for its content.
LRESULT CALLBACK copy_ignoring_edit(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPY) return 0;
  if (message == WM_CHAR && wparam == 0x03) return 0;  // Ctrl+C as a character
  return CallWindowProcW(edit_procedure, window, message, wparam, lparam);
}

HWND make_edit(HWND parent, DWORD style, int top, const std::wstring& text) {
  return CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(),
                         WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style, 10, top, 360, 24, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 64;
  const std::wstring mode = argv[2];
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (ready == nullptr) return 4;

  HWND window =
      CreateWindowExW(0, L"STATIC", L"Fixture Reader", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                      400, 120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return 4;
  HWND edit = make_edit(window, 0, 10, mode == L"password" ? L"" : argv[3]);
  HWND password = make_edit(window, ES_PASSWORD, 44, mode == L"password" ? argv[3] : L"");
  HWND focused = mode == L"password" ? password : edit;
  if (mode == L"ignore-copy") {
    edit_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&copy_ignoring_edit)));
  }

  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(focused);
  if (mode == L"select" && argc >= 5) {
    const std::wstring text = argv[3];
    const std::size_t at = text.find(argv[4]);
    if (at == std::wstring::npos) return 64;
    SendMessageW(edit, EM_SETSEL, at, at + std::wstring(argv[4]).size());
  } else {
    SendMessageW(focused, EM_SETSEL, 0, -1);
  }
  SetEvent(ready);
  CloseHandle(ready);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
