#include "lib/xz/copy.h"

#include "lib/xz/words.h"

namespace xz {
namespace {

constexpr size_t stride = 2 * sizeof(word);

/// Splices each word from two aligned ones if it must, and so reads up to three bytes beyond either
/// end of `from`.
void copy_strides(word* to, const word* end, const uint8_t* from) {
    const auto* in = reinterpret_cast<const word*>(from - misalignment(from));
    const uint32_t down = 8 * misalignment(from);
    if (down == 0) {
        do {
            *to++ = *in++;
        } while (to != end);
        return;
    }
    const uint32_t up = 32 - down;
    word last = *in;
    do {
        const word middle = *++in;
        *to++ = last >> down | middle << up;
        last = *++in;
        *to++ = middle >> down | last << up;
    } while (to != end);
}

} // namespace

void copy_bytes(uint8_t* to, const uint8_t* from, size_t size) {
    // This many single bytes at either end keep the splicing within `from`.
    constexpr size_t margin = sizeof(word);

    for (size_t done = 0; done != size; ++done) {
        if (done >= margin && misalignment(to + done) == 0 && size - done >= stride + margin) {
            const size_t end = done + (size - done - margin) / stride * stride;
            copy_strides(reinterpret_cast<word*>(to + done), reinterpret_cast<word*>(to + end),
                         from + done);
            done = end;
        }
        to[done] = from[done];
    }
}

} // namespace xz
