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

/// A binary tree of probabilities for a number of `Bits` bits. The root is node 1, and node n has
/// the children 2n and 2n + 1.
template <int Bits>
struct bit_tree {
    probability nodes[1 << Bits];
};

/// It never tests for the end of its input: the caller does, once for each LZMA packet.
struct range_decoder {
    /// A zero, then the first code.
    static constexpr size_t preamble_size = 5;

    const uint8_t* in;
    uint32_t range = UINT32_MAX;
    uint32_t code = 0;

    [[nodiscard]] bool start() {
        const bool starts_with_zero = *in == 0;
        for (size_t i = 0; i < preamble_size; ++i) {
            code = code << 8 | *in++;
        }
        return starts_with_zero;
    }

    /// Whether the encoder stopped here, at `end`.
    [[nodiscard]] bool finish(const uint8_t* end) {
        refill();
        return in == end && code == 0;
    }

    [[gnu::always_inline]] void refill() {
        if (range < 1 << 24) [[unlikely]] {
            range <<= 8;
            code = code << 8 | *in++;
        }
    }

    /// Decodes a bit, and moves its probability a 32nd of the way towards what it was.
    [[gnu::always_inline]] bool bit(probability& zero) {
        refill();
        const uint32_t chance = zero;
        const uint32_t bound = (range >> probability_bits) * chance;
        if (code < bound) {
            range = bound;
            zero = static_cast<probability>(chance + ((certainty - chance) >> 5));
            return false;
        }
        range -= bound;
        code -= bound;
        zero = static_cast<probability>(chance - (chance >> 5));
        return true;
    }

    /// Goes one level down a tree.
    [[gnu::always_inline]] uint32_t child(probability* nodes, uint32_t node) {
        if (bit(nodes[node])) {
            return 2 * node + 1;
        }
        return 2 * node;
    }

    /// Decodes a number from its top bit down.
    template <int Bits>
    [[gnu::always_inline]] uint32_t number(bit_tree<Bits>& tree) {
        uint32_t node = 1;
#pragma GCC unroll 8
        for (int level = 0; level < Bits; ++level) {
            node = child(tree.nodes, node);
        }
        return node - (1 << Bits);
    }

    /// Decodes a number of `bits` bits from its bottom bit up.
    [[gnu::always_inline]] uint32_t reversed_number(probability* nodes, uint32_t bits) {
        uint32_t value = 0;
        uint32_t node = 1;
        for (uint32_t weight = 1; weight != 1U << bits; weight *= 2) {
            if (bit(nodes[node])) {
                node = 2 * node + 1;
                value += weight;
            } else {
                node = 2 * node;
            }
        }
        return value;
    }

    /// Appends to `value` one or more bits that are as likely to be 0 as 1.
    [[gnu::always_inline]] uint32_t append_even_bits(uint32_t value, uint32_t bits) {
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
