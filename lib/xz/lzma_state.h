// What LZMA has learnt about the data, which one chunk hands on to the next.
#pragma once

#include "lib/xz/range_decoder.h"

#include <cstdint>

namespace xz {

/// A history sums up the kinds of the last few packets.
constexpr uint32_t history_count = 12;

/// A phase is the low bits of the position in the output.
constexpr uint32_t max_phase_bits = 4;
constexpr uint32_t phase_count = 1 << max_phase_bits;

constexpr uint32_t max_literal_context_bits = 4;

struct length_model {
    probability beyond_short;
    probability beyond_medium;
    bit_tree<3> short_lengths[phase_count];
    bit_tree<3> medium_lengths[phase_count];
    bit_tree<8> long_lengths;
};

struct distance_model {
    bit_tree<6> slots[4];       ///< By length: 2, 3, 4, and more.
    probability near_bits[128]; ///< A tree for each near slot, at the slot's first distance.
    bit_tree<4> far_low_bits;
};

/// Three trees of 8 bits: the plain one, one for where a 0 is expected and one for where a 1 is.
using literal_model = probability[3 * 0x100];

/// The busiest members come first, within reach of a load's offset.
struct lzma_model {
    probability is_repeat[history_count];
    probability beyond_latest[history_count];
    probability beyond_second[history_count];
    probability beyond_third[history_count];
    probability is_match[history_count][phase_count];
    probability has_length[history_count][phase_count];
    distance_model distances;
    length_model match_lengths;
    length_model repeat_lengths;
    literal_model literals[1 << max_literal_context_bits];
};

struct lzma_state {
    uint32_t previous_byte_bits;    ///< lc: the top bits that choose a literal's model
    uint32_t literal_position_bits; ///< lp: the low bits that choose it as well
    uint32_t phase_bits;            ///< pb
    uint32_t history;
    uint32_t distances[4]; ///< Of the last matches, latest first. 0 is the byte just written.
    lzma_model model;

    /// Takes lc, lp and pb from their byte. False if LZMA2 does not allow them.
    [[nodiscard]] bool set_properties(uint32_t properties);

    /// Forgets all but the properties.
    void reset();
};

} // namespace xz
