#pragma once
// Sends the words that were kept while the service could not be reached: the oldest of the
// signed-in account first, one at a time, each with its own Idempotency-Key on every try. A pass
// starts at start-up, after any successful service call and on a back-off timer; the timer runs
// only after a try found the service unreachable, so nothing runs while no word waits.

#include <chrono>
#include <cstdint>
#include <mutex>

#include "settings/settings.hpp"

namespace skrivo {

struct AppState;
struct User;
class TaskRuntime;

// The waits after 1, 2, 3 and 4 or more tries in a row found the service unreachable.
inline constexpr std::chrono::seconds kPendingBackOff[] = {
    std::chrono::seconds(10), std::chrono::seconds(30), std::chrono::minutes(2),
    std::chrono::minutes(5)};

// The wait after `failures` (1 or more) unreachable tries in a row.
std::chrono::seconds pending_back_off(std::size_t failures);

class PendingSender {
 public:
  PendingSender(AppState& app, TaskRuntime& runtime) : app_(app), runtime_(runtime) {}

  // Starts a pass on the pool when a word waits and no pass runs; any thread.
  void kick();
  // An add just found the service unreachable: the next try waits for the back-off.
  void wait_for_service();

 private:
  enum class Outcome { done, unreachable, signed_out };

  void run_pass();
  Outcome send(const PendingWord& word, const User& user);
  Outcome move_or_drop(const PendingWord& word);
  void drop(const PendingWord& word);
  void arm_timer_locked();

  AppState& app_;
  TaskRuntime& runtime_;
  std::mutex mutex_;
  bool running_ = false;
  bool kicked_while_running_ = false;
  bool timer_armed_ = false;
  std::uint64_t timer_generation_ = 0;
  std::size_t failures_ = 0;
};

}  // namespace skrivo
