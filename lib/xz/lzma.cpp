#include "lib/xz/lzma.h"

#include <algorithm>

namespace xz {
namespace {

constexpr uint32_t shortest_match = 2;

// The first slots are distances themselves. In a near slot every further bit has a model, and in a
// far slot only the low ones do.
constexpr uint32_t first_near_slot = 4;
constexpr uint32_t first_far_slot = 14;
constexpr int far_modelled_bits = 4;

// A history is the kinds of the last packets, oldest first:
//    0     three literals
//    1-3   a match, a repeat or a repeated byte; then two literals
//    4-6   the same; then one literal
//    7-9   a literal; then a match, a repeat or a repeated byte
//    10-11 no literal; then a match, or either kind of repeat
constexpr bool ends_in_literal(uint32_t history) {
    return history < 7;
}

constexpr uint32_t after_literal(uint32_t history) {
    if (ends_in_literal(history)) {
        return std::max<uint32_t>(history, 3) - 3;
    }
    return history < 10 ? history - 3 : history - 6;
}

constexpr uint32_t after_match(uint32_t history) {
    return ends_in_literal(history) ? 7 : 10;
}

constexpr uint32_t after_repeat(uint32_t history) {
    return ends_in_literal(history) ? 8 : 11;
}

constexpr uint32_t after_repeated_byte(uint32_t history) {
    return ends_in_literal(history) ? 9 : 11;
}

/// Right after a match, a literal is coded against the byte that the match would have gone on with,
/// until the first bit that differs. Unrolled, `expecting` is only a matter of where the code is.
uint8_t decode_literal(range_decoder& coder, literal_model& model, bool expecting,
                       uint32_t expected) {
    probability* walk = model;
#pragma GCC unroll 8
    for (int place = 7; place >= 0; --place) {
        const uint32_t weight = 1U << place;
        if (!expecting) {
            coder.step(walk, weight);
            continue;
        }
        const uint32_t expected_bit = expected & weight;
        const uint32_t tree = 0x100 + (expected_bit << (8 - place));
        if (coder.bit(walk[tree + weight - 1])) {
            walk += weight;
            expecting = expected_bit != 0;
        } else {
            expecting = expected_bit == 0;
        }
    }
    return static_cast<uint8_t>(walk - model);
}

uint32_t decode_length(range_decoder& coder, length_model& model, uint32_t phase) {
    if (!coder.bit(model.beyond_short)) {
        return shortest_match + coder.number<3>(model.short_lengths[phase]);
    }
    const bool is_long = coder.bit(model.beyond_medium);
    return shortest_match + (is_long ? 16 : 8) +
           coder.rare_number(is_long ? model.long_lengths : model.medium_lengths[phase],
                             is_long ? 8 : 3);
}

/// A distance is a slot, which gives its size and top two bits, and then the bits below those.
uint32_t decode_distance(range_decoder& coder, distance_model& model, uint32_t length) {
    const uint32_t slot =
        coder.number<6>(model.slots[std::min<uint32_t>(length - shortest_match, 3)]);
    const uint32_t top = 2 | (slot & 1);
    const uint32_t bits = slot / 2 - 1;
    if (slot >= first_far_slot) {
        const uint32_t high = coder.append_even_bits(top, bits - far_modelled_bits);
        return (high << far_modelled_bits) +
               coder.reversed_number<far_modelled_bits>(model.far_low_bits);
    }
    if (slot < first_near_slot) {
        return slot;
    }
    probability* walk = &model.near_bits[top << bits];
    for (uint32_t weight = 1; weight != 1U << bits; weight *= 2) {
        coder.step(walk, weight);
    }
    return static_cast<uint32_t>(walk - model.near_bits);
}

/// The variables of the hot loop. With every call inlined, they can stay in registers.
struct packet_decoder {
    range_decoder coder;
    lzma_model& model;
    const uint8_t* const start;
    uint8_t* out;
    const uint8_t* const end;
    const uint32_t reach;
    const uint32_t phase_mask;
    const uint32_t literal_position_mask;
    const uint32_t literal_shift;
    uint32_t history;
    uint32_t* const distances;

    [[nodiscard]] uint32_t position() const { return static_cast<uint32_t>(out - start); }

    /// Within the dictionary whenever the last packet was a match, since `copy` has checked it.
    [[nodiscard]] const uint8_t* match_source() const { return out - distances[0] - 1; }

    void literal() {
        const uint32_t previous_byte = position() == 0 ? 0 : out[-1];
        literal_model& trees =
            model.literals[((position() & literal_position_mask) << 8 | previous_byte) >>
                           literal_shift];
        const bool expecting = !ends_in_literal(history);
        const uint32_t expected = expecting ? *match_source() : 0;
        history = after_literal(history);
        *out++ = decode_literal(coder, trees, expecting, expected);
    }

    /// Moves the second, third or fourth distance to the front.
    void recall_distance() {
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
    }

    /// Returns the length of a match, and leaves its distance in front.
    uint32_t match(uint32_t phase) {
        const bool is_repeat = coder.bit(model.is_repeat[history]);
        if (is_repeat) {
            if (coder.bit(model.beyond_latest[history])) {
                recall_distance();
            } else if (!coder.bit(model.has_length[history][phase])) {
                history = after_repeated_byte(history);
                return 1;
            }
        }
        history = is_repeat ? after_repeat(history) : after_match(history);
        const uint32_t length =
            decode_length(coder, is_repeat ? model.repeat_lengths : model.match_lengths, phase);
        if (!is_repeat) {
            distances[3] = distances[2];
            distances[2] = distances[1];
            distances[1] = distances[0];
            distances[0] = decode_distance(coder, model.distances, length);
        }
        return length;
    }

    bool copy(uint32_t length) {
        const uint32_t distance = distances[0];
        if (distance >= position() || distance >= reach ||
            length > static_cast<size_t>(end - out)) {
            return false;
        }
        const uint8_t* from = match_source();
        const uint8_t* const stop = out + length;
        do {
            *out++ = *from++;
        } while (out != stop);
        return true;
    }

    bool packet() {
        const uint32_t phase = position() & phase_mask;
        if (coder.bit(model.is_match[history][phase])) {
            return copy(match(phase));
        }
        literal();
        return true;
    }
};

} // namespace

[[gnu::flatten]] bool decode_lzma(lzma_state& state, const uint8_t* packed, size_t packed_size,
                                  const dictionary& output, size_t size) {
    packet_decoder decoder{
        .coder = {packed},
        .model = state.model,
        .start = output.start,
        .out = output.next,
        .end = output.next + size,
        .reach = output.reach,
        .phase_mask = (1U << state.phase_bits) - 1,
        .literal_position_mask = (1U << state.literal_position_bits) - 1,
        .literal_shift = 8 - state.previous_byte_bits,
        .history = state.history,
        .distances = state.distances,
    };
    const uint8_t* const packed_end = packed + packed_size;
    if (!decoder.coder.start()) {
        return false;
    }
    do {
        if (decoder.coder.in > packed_end || !decoder.packet()) {
            return false;
        }
    } while (decoder.out != decoder.end);
    state.history = decoder.history;
    return decoder.coder.finish(packed_end);
}

} // namespace xz
