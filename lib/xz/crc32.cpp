#include "lib/xz/crc32.h"

#include "lib/xz/words.h"
#include "lib/xz/xz.h"

[[gnu::visibility("default")]] uint32_t xz_crc32_table[256];

void xz_crc32_init() {
    constexpr uint32_t reflected_polynomial = 0xedb88320;

    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t remainder = byte;
        for (int bit = 0; bit < 8; ++bit) {
            remainder = remainder >> 1 ^ ((remainder & 1) != 0 ? reflected_polynomial : 0);
        }
        xz_crc32_table[byte] = remainder;
    }
}

namespace xz {
namespace {

uint32_t shift_out_byte(uint32_t crc) {
    return xz_crc32_table[crc & 0xff] ^ crc >> 8;
}

uint32_t add_word(uint32_t crc, word value) {
    return shift_out_byte(shift_out_byte(shift_out_byte(shift_out_byte(crc ^ value))));
}

} // namespace

[[gnu::flatten]] uint32_t crc32(const void* data, size_t size, uint32_t before) {
    constexpr size_t stride = 2 * sizeof(word);

    const auto* next = static_cast<const uint8_t*>(data);
    const uint8_t* const end = next + size;
    uint32_t crc = ~before;
    while (next != end) {
        // True once at the most, and it leaves a byte for the step below.
        if (misalignment(next) == 0 && static_cast<size_t>(end - next) > stride) {
            const auto* words = reinterpret_cast<const word*>(next);
            next += static_cast<size_t>(end - next - 1) / stride * stride;
            do {
                crc = add_word(add_word(crc, words[0]), words[1]);
                words += 2;
            } while (reinterpret_cast<const uint8_t*>(words) != next);
        }
        crc = shift_out_byte(crc ^ *next++);
    }
    return ~crc;
}

} // namespace xz
