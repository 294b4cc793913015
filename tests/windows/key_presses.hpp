#pragma once
// Keys typed as the user would, through the system's input queue: each key down in order, then
// each up in reverse.

#include <windows.h>

#include <initializer_list>
#include <iterator>
#include <vector>

namespace skrivo::windows_testing {

// The number of events the system took (all of them, or it refused some).
inline UINT press_keys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (WORD key : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    inputs.push_back(input);
  }
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = *key;
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace skrivo::windows_testing
