// LZMA, as far as LZMA2 uses it: chunks of known size, and no end marker.
#pragma once

#include "lib/xz/range_decoder.h"

#include <cstddef>
#include <cstdint>

namespace xz {

/// The most input that one packet can take. Its 22 modelled bits cost at most log2(2048 / 31) bits
/// each, and it has 26 even bits: 160 bits, and one byte that the packet before it may still owe.
constexpr size_t longest_packet = 21;

constexpr uint32_t history_count = 12;
constexpr uint32_t max_position_bits = 4;
constexpr uint32_t max_literal_context_bits = 4;
constexpr uint32_t phase_count = 1 << max_position_bits;

struct length_model {
    probability beyond_short;
    probability beyond_medium;
    bit_tree<3> short_lengths[phase_count];
    bit_tree<3> medium_lengths[phase_count];
    bit_tree<8> long_lengths;
};

struct distance_model {
    bit_tree<6> slots[4]; ///< By length: 2, 3, 4, and more.
    probability near_bits[128 - 14 + 1];
    bit_tree<4> far_low_bits;
};

struct literal_model {
    bit_tree<8> plain;
    bit_tree<8> expecting[2]; ///< By the bit that a match would have gone on with.
};

/// Every probability. A "history" sums up the kinds of the last few packets, and a "phase" is the
/// low bits of the position in the output.
struct lzma_model {
    probability is_match[history_count][phase_count];
    probability is_repeat[history_count];
    probability beyond_latest[history_count];
    probability beyond_second[history_count];
    probability beyond_third[history_count];
    probability has_length[history_count][phase_count];
    distance_model distances;
    length_model match_lengths;
    length_model repeat_lengths;
    literal_model literals[1 << max_literal_context_bits];
};

/// What one chunk hands on to the next.
struct lzma_state {
    uint32_t previous_byte_bits;    ///< lc
    uint32_t literal_position_bits; ///< lp
    uint32_t position_bits;         ///< pb
    uint32_t history;
    uint32_t distances[4]; ///< Of the last matches, latest first. 0 is the byte just written.
    lzma_model model;
};

/// The output so far, which matches copy from.
struct dictionary {
    const uint8_t* start;
    uint8_t* next;
    uint32_t reach; ///< The dictionary size that the block declares.
};

/// Takes lc, lp and pb from their byte, if LZMA2 allows them. A reset must follow.
[[nodiscard]] bool set_lzma_properties(lzma_state& state, uint32_t properties);

void reset_lzma(lzma_state& state);

/// Decodes exactly `packed_size` bytes into exactly `size` bytes (one or more) at `output.next`, or
/// fails. Damage can make it read up to `longest_packet` bytes behind the packed ones.
[[nodiscard]] bool decode_lzma(lzma_state& state, const uint8_t* packed, size_t packed_size,
                               const dictionary& output, size_t size);

} // namespace xz
