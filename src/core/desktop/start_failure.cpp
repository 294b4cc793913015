#include "desktop/start_failure.hpp"

namespace skrivo {

std::string start_failure_message(std::string_view reason) {
  return "Skrivo could not start: " + std::string(reason);
}

}  // namespace skrivo
