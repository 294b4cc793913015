// Which keys raise the controller's AcceleratorKeyPressed, as its reference defines accelerator
// keys: Escape always; a few keys, such as Shift, never; any other key while Control or Alt is
// held, or when it types no character. Every other key goes straight to the page.
#pragma once

#include <winsock2.h>
#include <windows.h>

namespace skrivo::webview2_standin {

bool raises_accelerator_key_pressed(UINT virtual_key, bool control_held, bool alt_held,
                                    bool types_character);

}  // namespace skrivo::webview2_standin
