// The page table's unpacker where the table is Brotli-compressed.
#include "pages/page_unpack.hpp"

#include <brotli/decode.h>

#include <cstdint>

namespace skrivo::pages::detail {

std::optional<std::string> unpack_page(const PageEntry& entry) {
  std::string bytes(entry.original_size, '\0');
  std::size_t decoded_size = bytes.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      entry.size, entry.data, &decoded_size, reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.original_size)
    return std::nullopt;
  return bytes;
}

}  // namespace skrivo::pages::detail
