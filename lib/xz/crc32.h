#pragma once

#include <cstddef>
#include <cstdint>

namespace xz {

/// The CRC-32 of `size` bytes, continuing from the CRC of what came before them.
uint32_t crc32(const void* data, size_t size, uint32_t before = 0);

} // namespace xz
