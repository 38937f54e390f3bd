#include "lib/xz/lzma.h"

#include <algorithm>

namespace xz {
namespace {

constexpr uint32_t shortest_match = 2;

// Histories below this one end in a literal.
constexpr uint32_t first_match_history = 7;

constexpr uint32_t after_literal(uint32_t history) {
    return history < 4 ? 0 : history < 10 ? history - 3 : history - 6;
}

constexpr uint32_t after_match(uint32_t history) {
    return history < first_match_history ? 7 : 10;
}

constexpr uint32_t after_repeat(uint32_t history) {
    return history < first_match_history ? 8 : 11;
}

constexpr uint32_t after_repeated_byte(uint32_t history) {
    return history < first_match_history ? 9 : 11;
}

/// A literal right after a match is coded against the byte that the match would have gone on with,
/// until the first bit that differs.
[[gnu::always_inline]] inline uint32_t
decode_unexpected_literal(range_decoder& coder, literal_model& model, uint32_t expected) {
    uint32_t node = 1;
    do {
        const uint32_t expected_bit = expected >> 7 & 1;
        expected <<= 1;
        node = coder.child(model.expecting[expected_bit].nodes, node);
        if ((node & 1) != expected_bit) {
            break;
        }
    } while (node < 0x100);
    while (node < 0x100) {
        node = coder.child(model.plain.nodes, node);
    }
    return node - 0x100;
}

[[gnu::always_inline]] inline uint32_t decode_length(range_decoder& coder, length_model& model,
                                                     uint32_t phase) {
    if (!coder.bit(model.beyond_short)) {
        return shortest_match + coder.number(model.short_lengths[phase]);
    }
    if (!coder.bit(model.beyond_medium)) {
        return shortest_match + 8 + coder.number(model.medium_lengths[phase]);
    }
    uint32_t node = 1;
    while (node < 0x100) {
        node = coder.child(model.long_lengths.nodes, node);
    }
    return shortest_match + 16 + node - 0x100;
}

/// A distance is a slot, which gives its size and top two bits, and then the bits below those.
[[gnu::always_inline]] inline uint32_t decode_distance(range_decoder& coder, distance_model& model,
                                                       uint32_t length) {
    const uint32_t slot = coder.number(model.slots[std::min<uint32_t>(length - shortest_match, 3)]);
    if (slot < 4) {
        return slot;
    }
    const uint32_t top = 2 | (slot & 1);
    const uint32_t bits = slot / 2 - 1;
    if (slot < 14) {
        const uint32_t base = top << bits;
        return base + coder.reversed_number(&model.near_bits[base - slot], bits);
    }
    const uint32_t high = coder.append_even_bits(top, bits - 4);
    return (high << 4) + coder.reversed_number(model.far_low_bits.nodes, 4);
}

} // namespace

[[gnu::cold]] bool set_lzma_properties(lzma_state& state, uint32_t properties) {
    // The byte is (pb * 5 + lp) * 9 + lc, and the oldest cores cannot divide.
    uint32_t lc = properties;
    uint32_t lp = 0;
    uint32_t pb = 0;
    for (; lc >= 9; lc -= 9) {
        if (++lp == 5) {
            lp = 0;
            ++pb;
        }
    }
    state.position_bits = pb;
    state.literal_position_bits = lp;
    state.previous_byte_bits = lc;
    return pb <= max_position_bits && lc + lp <= max_literal_context_bits;
}

void reset_lzma(lzma_state& state) {
    state.history = 0;
    std::fill_n(state.distances, 4, 0);
    std::fill_n(reinterpret_cast<probability*>(&state.model),
                sizeof(lzma_model) / sizeof(probability), certainty / 2);
}

bool decode_lzma(lzma_state& state, const uint8_t* packed, size_t packed_size,
                 const dictionary& output, size_t size) {
    range_decoder coder{packed};
    if (!coder.start()) {
        return false;
    }
    lzma_model& model = state.model;
    const uint8_t* const packed_end = packed + packed_size;
    const uint8_t* const start = output.start;
    uint8_t* out = output.next;
    const uint8_t* const end = out + size;
    const uint32_t phase_mask = (1U << state.position_bits) - 1;
    const uint32_t literal_mask = (1U << state.literal_position_bits) - 1;
    uint32_t history = state.history;
    uint32_t previous = out == start ? 0 : out[-1];
    uint32_t* const distances = state.distances;

    do {
        if (coder.in > packed_end) {
            return false;
        }
        const auto position = static_cast<uint32_t>(out - start);
        const uint32_t phase = position & phase_mask;
        if (!coder.bit(model.is_match[history][phase])) {
            literal_model& literals = model.literals[((position & literal_mask) << 8 | previous) >>
                                                     (8 - state.previous_byte_bits)];
            if (history < first_match_history) {
                previous = coder.number(literals.plain);
            } else {
                previous = decode_unexpected_literal(coder, literals, *(out - distances[0] - 1));
            }
            *out++ = static_cast<uint8_t>(previous);
            history = after_literal(history);
            continue;
        }

        uint32_t length = 0;
        if (!coder.bit(model.is_repeat[history])) {
            history = after_match(history);
            length = decode_length(coder, model.match_lengths, phase);
            distances[3] = distances[2];
            distances[2] = distances[1];
            distances[1] = distances[0];
            distances[0] = decode_distance(coder, model.distances, length);
        } else {
            if (coder.bit(model.beyond_latest[history])) {
                uint32_t distance = distances[1];
                if (coder.bit(model.beyond_second[history])) {
                    distance = distances[2];
                    if (coder.bit(model.beyond_third[history])) {
                        distance = distances[3];
                        distances[3] = distances[2];
                    }
                    distances[2] = distances[1];
                }
                distances[1] = distances[0];
                distances[0] = distance;
            } else if (!coder.bit(model.has_length[history][phase])) {
                length = 1;
            }
            if (length == 1) {
                history = after_repeated_byte(history);
            } else {
                history = after_repeat(history);
                length = decode_length(coder, model.repeat_lengths, phase);
            }
        }
        if (distances[0] >= position || distances[0] >= output.reach ||
            length > static_cast<size_t>(end - out)) {
            return false;
        }
        const uint8_t* from = out - distances[0] - 1;
        do {
            previous = *from++;
            *out++ = static_cast<uint8_t>(previous);
        } while (--length != 0);
    } while (out != end);

    state.history = history;
    return coder.finish(packed_end);
}

} // namespace xz
