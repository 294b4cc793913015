#pragma once
// When a call may be made on a WinHTTP request handle, and who closes it. WinHTTP's callbacks,
// the caller's thread and the deadline all reach the same handle; a call must never start on a
// handle that was closed (WinHTTP gives its number to the next handle it opens), and a close
// must never cut into a call under way. So the close waits for the calls in progress, and the
// last of them to end makes it. Not thread-safe: its owner holds a lock around each step, and
// makes the calls and the close outside that lock (WinHTTP may call back from inside either).

namespace skrivo::windows_platform {

class RequestHandleGate {
 public:
  // Before a call on the handle: true when it may be made; false once the close was asked, and
  // then the call is not made.
  bool enter();

  // After that call returned: true when its caller must now close the handle (the close was asked
  // while it, the last call in progress, was under way).
  bool leave();

  // Asks for the close: true when the caller must close the handle now; false when calls are
  // under way (the last to leave closes it) or the close was asked before.
  bool close();

  // The close was asked: no call may start any more.
  bool closing() const { return closing_; }

 private:
  int calls_ = 0;
  bool closing_ = false;
};

}  // namespace skrivo::windows_platform
