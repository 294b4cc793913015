// The thread an object of the runtime belongs to: the one that made it (the environment's UI
// thread). The runtime answers a call from any other thread with RPC_E_WRONG_THREAD.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "com_object.hpp"

namespace skrivo::webview2_standin {

class OwnerThread {
 public:
  bool here() const { return GetCurrentThreadId() == id_; }

 private:
  DWORD id_ = GetCurrentThreadId();
};

// What a call on one of the runtime's objects gets before it does anything: the wrong thread
// first, then an object that is closed or whose environment is dead; S_OK lets it go on.
inline HRESULT call_refusal(bool on_owner_thread, bool gone) {
  if (!on_owner_thread) return RPC_E_WRONG_THREAD;
  if (gone) return kInvalidState;
  return S_OK;
}

}  // namespace skrivo::webview2_standin

// The first line of every method of the program's objects (owner_ and gone() in scope).
#define STANDIN_USABLE()                                                 \
  do {                                                                   \
    const HRESULT standin_refused =                                      \
        ::skrivo::webview2_standin::call_refusal(owner_.here(), gone()); \
    if (FAILED(standin_refused)) return standin_refused;                 \
  } while (false)
