#pragma once
// Unpacks one entry of the page table. Each build links the one unpacker that matches the codec
// its table was generated with (page_unpack_brotli.cpp or page_unpack_zlib.cpp).

#include <optional>
#include <string>

#include "pages/pages.hpp"

namespace skrivo::pages::detail {

// The entry's original bytes; nothing when its data is corrupt or does not unpack to exactly
// `original_size` bytes.
std::optional<std::string> unpack_page(const PageEntry& entry);

}  // namespace skrivo::pages::detail
