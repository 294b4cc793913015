#include "engine_folder_busy.hpp"

namespace skrivo::windows_platform {
namespace {

// HRESULT_FROM_WIN32 of ERROR_INVALID_STATE and of ERROR_BUSY.
constexpr std::uint32_t kInvalidState = 0x8007139F;
constexpr std::uint32_t kBusy = 0x800700AA;

}  // namespace

bool engine_folder_busy(std::uint32_t result) {
  return result == kInvalidState || result == kBusy;
}

}  // namespace skrivo::windows_platform
