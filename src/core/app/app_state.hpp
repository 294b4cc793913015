#pragma once
// The one shared state record every command and background task works on.

#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "api/service_client.hpp"
#include "auth/cancel_signal.hpp"
#include "app/build_config.hpp"
#include "capture/capture_slot.hpp"
#include "system/platform.hpp"
#include "settings/settings_store.hpp"

namespace skrivo {

// The notebook list as last received from the service; emptied at sign-out.
class NotebookCache {
 public:
  void replace(std::vector<nlohmann::ordered_json> notebooks);
  std::vector<nlohmann::ordered_json> copy() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<nlohmann::ordered_json> notebooks_;
};

// The cancel handle of the sign-in that is waiting for the browser, if one is.
class ConnectSlot {
 public:
  // Puts `handle` in and gives back the one it replaces.
  std::shared_ptr<auth::CancelSignal> replace(std::shared_ptr<auth::CancelSignal> handle);
  std::shared_ptr<auth::CancelSignal> take();
  // Empties the slot only while it still holds `handle`: a newer attempt keeps its own.
  void release(const std::shared_ptr<auth::CancelSignal>& handle);

 private:
  std::mutex mutex_;
  std::shared_ptr<auth::CancelSignal> handle_;
};

struct AppState {
  AppState(BuildConfig config, platform::Services services, LoadedSettings loaded);

  const BuildConfig config;
  platform::Services platform;
  SettingsStore settings;
  ServiceClient api;
  CaptureSlot capture;
  NotebookCache notebooks;
  ConnectSlot connect_cancel;
};

// Stores the capture in the slot, then has the main thread show the card beside it with the
// focus that `token` grants.
void present_capture(AppState& app, Capture capture, platform::ActivationToken token = {},
                     std::string card_answers = {});

// Has the main thread offer the card a capture read ahead of a press, to draw while it waits.
// Any thread.
void prepare_capture(AppState& app, Capture capture);

}  // namespace skrivo
