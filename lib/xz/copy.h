#pragma once

#include <cstddef>
#include <cstdint>

namespace xz {

/// Like memcpy, but by aligned words even when the two sides are not aligned alike.
void copy_bytes(uint8_t* to, const uint8_t* from, size_t size);

} // namespace xz
