// LZMA, as far as LZMA2 uses it: chunks of known size, and no end marker. A chunk is a series of
// packets, each a literal byte or a match with earlier output.
#pragma once

#include "lib/xz/lzma_state.h"

#include <cstddef>
#include <cstdint>

namespace xz {

/// The most input that one packet can take. It has 26 even bits and 22 modelled ones, which cost at
/// most log2(2048 / 31) each: under 20 bytes, and one that the packet before it may still owe.
constexpr size_t longest_packet = 21;

/// The output so far, which matches copy from.
struct dictionary {
    const uint8_t* start;
    uint8_t* next;
    uint32_t reach; ///< The dictionary size that the block declares.
};

/// Decodes exactly `packed_size` bytes into exactly `size` bytes (one or more) at `output.next`, or
/// fails. Damage can make it read up to `longest_packet` bytes behind the packed ones.
[[nodiscard]] bool decode_lzma(lzma_state& state, const uint8_t* packed, size_t packed_size,
                               const dictionary& output, size_t size);

} // namespace xz
