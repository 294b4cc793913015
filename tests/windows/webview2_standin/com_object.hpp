// Reference counting, interface lookup and event registrations shared by every object the
// stand-in hands to the program.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

// A method the program never calls: the runtime's own answer for something not offered.
#define STANDIN_NOT_USED(signature)              \
  HRESULT STDMETHODCALLTYPE signature override { \
    return E_NOTIMPL;                            \
  }

namespace skrivo::webview2_standin {

// Every call on an object of a dead environment answers this, as the runtime's does.
inline const HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// COM interfaces have no virtual destructor by design; these objects delete themselves, through
// their own virtual destructor, in Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The IUnknown part of an object implementing Interfaces (each the newest version of one chain).
// The object names every IID it answers in interface_for.
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    *out = interface_for(id);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;
  // The pointer to hand out for id (already cast to that interface), or null.
  virtual void* interface_for(REFIID id) = 0;

 private:
  std::atomic<ULONG> count_{1};
};

#pragma GCC diagnostic pop

// Owns one reference to a COM object.
template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller already holds (a freshly made object).
  static Ref adopt(T* pointer) {
    Ref ref;
    ref.pointer_ = pointer;
    return ref;
  }
  // Adds a reference of its own.
  static Ref share(T* pointer) {
    if (pointer) pointer->AddRef();
    return adopt(pointer);
  }
  Ref(const Ref& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  Ref(Ref&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~Ref() {
    if (pointer_) pointer_->Release();
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // A reference for an out parameter of a COM call.
  T* hand_out() const {
    if (pointer_) pointer_->AddRef();
    return pointer_;
  }

 private:
  T* pointer_ = nullptr;
};

// Tokens are unique across every event of the process, so a stray token removes nothing.
inline std::int64_t next_token() {
  static std::atomic<std::int64_t> last{0};
  return ++last;
}

// The handlers registered on one event, raised in the order added.
template <class Handler>
class Handlers {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = next_token();
    entries_.emplace_back(token->value, Ref<Handler>::share(handler));
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == token.value; });
    return S_OK;
  }
  // A handler may add or remove handlers while it runs: this goes over a copy.
  template <class Sender, class Args>
  void raise(Sender* sender, Args* args) const {
    const auto snapshot = entries_;
    for (const auto& entry : snapshot) entry.second->Invoke(sender, args);
  }
  void clear() { entries_.clear(); }

 private:
  std::vector<std::pair<std::int64_t, Ref<Handler>>> entries_;
};

}  // namespace skrivo::webview2_standin
