#include "navigation_book.hpp"

namespace skrivo::webview2_standin {

NavigationStart NavigationBook::starting(UINT64 id) {
  if (running_.contains(id)) return NavigationStart::redirect;
  if (id == 0 || id <= last_) return NavigationStart::not_a_navigation_id;
  last_ = id;
  running_[id] = false;
  return NavigationStart::fresh;
}

void NavigationBook::cancelled(UINT64 id) {
  if (const auto found = running_.find(id); found != running_.end()) found->second = true;
}

std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> NavigationBook::completed(UINT64 id, bool success) {
  const auto found = running_.find(id);
  if (found == running_.end()) return std::nullopt;
  const bool was_cancelled = found->second;
  running_.erase(found);
  if (was_cancelled) return COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
  // The harness says whether the document came, not why it did not.
  return success ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
                 : COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
}

}  // namespace skrivo::webview2_standin
