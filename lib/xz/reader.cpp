#include "lib/xz/reader.h"

#include <limits>

namespace xz {

uint32_t reader::byte() {
    if (next == end) {
        failed = true;
        return 0;
    }
    return *next++;
}

uint32_t reader::big_endian_16() {
    const uint32_t high = byte();
    return high << 8 | byte();
}

uint32_t reader::little_endian_32() {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        value |= byte() << shift;
    }
    return value;
}

size_t reader::number() {
    constexpr uint32_t more_follows = 0x80;

    size_t value = 0;
    for (int shift = 0; shift < std::numeric_limits<size_t>::digits; shift += 7) {
        const uint32_t group = byte();
        const size_t bits = group & ~more_follows;
        if ((group == 0 && shift != 0) || bits << shift >> shift != bits) {
            break;
        }
        value |= bits << shift;
        if ((group & more_follows) == 0) {
            return value;
        }
    }
    failed = true;
    return 0;
}

} // namespace xz
