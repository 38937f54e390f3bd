#pragma once

#include <cstddef>
#include <cstdint>

namespace xz {

/// Like memcpy, but by aligned words however the two sides lie: a stored chunk comes at any
/// address.
void copy_bytes(uint8_t* to, const uint8_t* from, size_t size);

} // namespace xz
