#pragma once

#include <cstddef>
#include <cstdint>

namespace xz {

/// Reads header fields. Past the end it gives zeros and sets `failed`, which stays set, so that a
/// run of fields needs only one test.
struct reader {
    const uint8_t* next;
    const uint8_t* end;
    bool failed = false;

    [[nodiscard]] size_t left() const { return static_cast<size_t>(end - next); }

    uint32_t byte();
    uint32_t big_endian_16();
    uint32_t little_endian_32();

    /// A number in groups of seven bits. Fails if it is not in its shortest form, or is too large
    /// to be the size of anything in memory.
    size_t number();
};

} // namespace xz
