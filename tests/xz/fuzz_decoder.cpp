// The fuzzer's bytes steer the generator. Raw bytes would seldom get past the first CRC.
#include "tests/xz/comparison.h"
#include "tests/xz/generator.h"

#include <stdexcept>

void report_difference(const char* complaint) {
    throw std::runtime_error(complaint);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte is only the seed, for when the script made of the other bytes has run out.
    choices choose(data[0], {data + 1, size - 1});
    const offsets lead{.in = choose.below(4), .out = choose.below(4)};
    const size_t spare_room = choose.any_size_below(0x10000);
    const size_t missing_room = choose.one_in(8) ? choose.any_size_below(0x10000) : 0;

    const test_stream stream =
        choose.one_in(4) ? generate_sound_stream(choose) : generate_damaged_stream(choose);
    // An even spare_room counts as none, so that exact room is common: for 100 bytes, 8 to spare
    // leave it at 100 and 7 make it 107. The minimum below keeps the subtraction from wrapping
    // around.
    const size_t room = stream.unpacked_size + (spare_room % 2 == 0 ? 0 : spare_room);
    decode_and_compare(stream.content, room - std::min(room, missing_room), lead);
    return 0;
}
