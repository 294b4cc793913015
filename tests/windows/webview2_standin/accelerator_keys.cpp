#include "accelerator_keys.hpp"

namespace skrivo::webview2_standin {

bool raises_accelerator_key_pressed(UINT virtual_key, bool control_held, bool alt_held,
                                    bool types_character) {
  if (virtual_key == VK_ESCAPE) return true;
  if (virtual_key == VK_SHIFT || virtual_key == VK_LSHIFT || virtual_key == VK_RSHIFT) return false;
  return control_held || alt_held || !types_character;
}

}  // namespace skrivo::webview2_standin
