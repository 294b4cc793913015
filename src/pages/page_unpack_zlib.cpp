// The page table's unpacker where the table is deflate-compressed (zlib streams).
#include "pages/page_unpack.hpp"

#include <zlib.h>

#include <limits>

namespace skrivo::pages::detail {

std::optional<std::string> unpack_page(const PageEntry& entry) {
  // zlib counts in uLong, 32 bits on Windows.
  constexpr std::size_t kMaxLength = std::numeric_limits<uLong>::max();
  if (entry.size > kMaxLength || entry.original_size > kMaxLength) return std::nullopt;
  std::string bytes(entry.original_size, '\0');
  uLongf decoded_size = static_cast<uLongf>(bytes.size());
  const int result = uncompress(reinterpret_cast<Bytef*>(bytes.data()), &decoded_size, entry.data,
                                static_cast<uLong>(entry.size));
  // A longer stream stops with Z_BUF_ERROR; a shorter one is caught by its size.
  if (result != Z_OK || decoded_size != entry.original_size) return std::nullopt;
  return bytes;
}

}  // namespace skrivo::pages::detail
