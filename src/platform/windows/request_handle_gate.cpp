#include "request_handle_gate.hpp"

namespace skrivo::windows_platform {

bool RequestHandleGate::enter() {
  if (closing_) return false;
  ++calls_;
  return true;
}

bool RequestHandleGate::leave() {
  --calls_;
  return closing_ && calls_ == 0;
}

bool RequestHandleGate::close() {
  if (closing_) return false;
  closing_ = true;
  return calls_ == 0;
}

}  // namespace skrivo::windows_platform
