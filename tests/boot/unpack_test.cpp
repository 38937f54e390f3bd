// The scratch arena and the unpacker's way of running out of it, on the host.
#include "boot/scratch.h"
#include "boot/unpack.h"

#include <gtest/gtest.h>

// The image has these from its linker script.
extern "C" const uint8_t payload_start[1] = {};
extern "C" const uint8_t payload_end[1] = {};

namespace {

void set_arena(uintptr_t start, uintptr_t end) {
    unpack_globals = {
        .arena_end = end, .arena_start = start, .live_count = 0, .scratch_pointer = 0};
}

uintptr_t allocate(int32_t size) {
    return reinterpret_cast<uintptr_t>(scratch_alloc(size));
}

TEST(scratch, hands_out_aligned_blocks_and_starts_afresh_after_the_last) {
    set_arena(0x1004, 0x1100);
    EXPECT_EQ(allocate(0), 0x1008);
    EXPECT_EQ(allocate(-1), 0);
    EXPECT_EQ(allocate(9), 0x1008);
    scratch_release(nullptr);
    EXPECT_EQ(allocate(1), 0x1018);
    scratch_release(nullptr);
    scratch_release(nullptr);
    EXPECT_EQ(allocate(0xf7), 0x1008);
}

TEST(scratch, refuses_what_reaches_the_end_and_all_after_it) {
    for (const uintptr_t start : {uintptr_t{0x1000}, UINTPTR_MAX - 0x10f}) {
        for (const int32_t size : {0xf8, 0x200, INT32_MAX}) {
            set_arena(start, start + 0x100);
            EXPECT_EQ(allocate(8), start);
            EXPECT_EQ(allocate(size), 0);
            EXPECT_EQ(allocate(1), 0);
            scratch_release(nullptr);
            EXPECT_EQ(allocate(1), start);
        }
    }
}

TEST(unpack, tells_the_callback_when_the_arena_is_too_small) {
    static std::string message;
    const uint8_t input[4] = {};
    set_arena(0x1000, 0x1100);
    EXPECT_EQ(
        unpack_xz_buffer(input, sizeof input, nullptr, [](const char* text) { message = text; }),
        -1);
    EXPECT_EQ(message, "XZ decompressor ran out of memory");
}

} // namespace
