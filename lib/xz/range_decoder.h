// The arithmetic decoder under LZMA. Everything here is inlined into one loop, where the three
// members live in registers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xz {

/// The chance that the next bit is 0, in 2048ths.
using probability = uint16_t;

constexpr int probability_bits = 11;
constexpr uint32_t certainty = 1 << probability_bits;

/// The probabilities for the bits of a number, where each bit depends on those decoded before it.
/// A bit has its node at (the value of those bits + its own weight - 1), as in a binary search. So
/// a walk through the tree is one pointer, which only a 1 moves, and where it ends is the number.
template <int Bits>
using bit_tree = probability[1 << Bits];

/// It never tests for the end of its input: the caller does, between LZMA packets.
struct range_decoder {
    const uint8_t* in;
    uint32_t range = UINT32_MAX;
    uint32_t code = 0;

    /// Takes five bytes: a zero, then the first code.
    [[nodiscard]] bool start() {
        if (*in++ != 0) {
            return false;
        }
        for (size_t i = 0; i < sizeof code; ++i) {
            code = code << 8 | *in++;
        }
        return true;
    }

    /// Whether the encoder stopped here, and this is `end`.
    [[nodiscard]] bool finish(const uint8_t* end) {
        refill();
        return in == end && code == 0;
    }

    void refill() {
        if (range < 1 << 24) [[unlikely]] {
            range <<= 8;
            code = code << 8 | *in++;
        }
    }

    /// Decodes a bit, and moves its probability a 32nd of the way towards that outcome.
    bool bit(probability& of_zero) {
        refill();
        const uint32_t chance = of_zero;
        const uint32_t bound = (range >> probability_bits) * chance;
        if (code < bound) [[likely]] { // Only slightly so, but it spares `bound` a register move.
            range = bound;
            of_zero = static_cast<probability>(chance + ((certainty - chance) >> 5));
            return false;
        }
        range -= bound;
        code -= bound;
        of_zero = static_cast<probability>(chance - (chance >> 5));
        return true;
    }

    /// Decodes the bit of `weight` in a walk through a tree.
    void step(probability*& walk, uint32_t weight) {
        if (bit(walk[weight - 1])) {
            walk += weight;
        }
    }

    /// Decodes a number from its top bit down.
    template <int Bits>
    uint32_t number(probability* tree) {
        probability* walk = tree;
#pragma GCC unroll 8
        for (int place = Bits - 1; place >= 0; --place) {
            step(walk, 1U << place);
        }
        return static_cast<uint32_t>(walk - tree);
    }

    /// The same in less code and more time.
    uint32_t rare_number(probability* tree, int bits) {
        probability* walk = tree;
        for (uint32_t weight = 1U << (bits - 1); weight != 0; weight /= 2) {
            step(walk, weight);
        }
        return static_cast<uint32_t>(walk - tree);
    }

    /// Decodes a number from its bottom bit up.
    template <int Bits>
    uint32_t reversed_number(probability* tree) {
        probability* walk = tree;
#pragma GCC unroll 8
        for (int place = 0; place < Bits; ++place) {
            step(walk, 1U << place);
        }
        return static_cast<uint32_t>(walk - tree);
    }

    /// Appends to `value` one or more bits that are as likely to be 0 as 1.
    uint32_t append_even_bits(uint32_t value, uint32_t bits) {
        do {
            refill();
            range >>= 1;
            value *= 2;
            if (code >= range) {
                code -= range;
                ++value;
            }
        } while (--bits != 0);
        return value;
    }
};

} // namespace xz
