#include "lib/xz/copy.h"

#include "lib/xz/words.h"

namespace xz {
namespace {

constexpr size_t stride = 4 * sizeof(word);

/// Splices each word from two aligned ones, and so reads up to three bytes beyond either end of a
/// misaligned `from`.
void splice_strides(word* to, const uint8_t* from, size_t strides) {
    const uint32_t down = 8 * misalignment(from);
    const uint32_t up = 32 - down;
    const auto* in = reinterpret_cast<const word*>(from - misalignment(from));
    word low = *in;
    do {
#pragma GCC unroll 4
        for (size_t i = 0; i < stride / sizeof(word); ++i) {
            const word high = *++in;
            *to++ = low >> down | high << up;
            low = high;
        }
    } while (--strides != 0);
}

} // namespace

void copy_bytes(uint8_t* to, const uint8_t* from, size_t size) {
    // A margin at either end keeps the splicing within `from`.
    const size_t head = 2 * sizeof(word) - misalignment(to);
    size_t done = 0;
    if (size >= head + stride + sizeof(word) && misalignment(from + head) != 0) {
        const size_t strides = (size - head - sizeof(word)) / stride;
        __builtin_memcpy(to, from, head);
        splice_strides(reinterpret_cast<word*>(to + head), from + head, strides);
        done = head + strides * stride;
    }
    __builtin_memcpy(to + done, from + done, size - done);
}

} // namespace xz
