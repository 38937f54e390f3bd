// For the loops that touch every byte of the output, and so go by words where they can.
#pragma once

#include <bit>
#include <cstdint>

namespace xz {

static_assert(std::endian::native == std::endian::little);

using word [[gnu::may_alias]] = uint32_t;

/// How far `address` lies behind a word boundary.
inline uint32_t misalignment(const void* address) {
    return reinterpret_cast<uintptr_t>(address) % sizeof(word);
}

} // namespace xz
