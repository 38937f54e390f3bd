// The decoder as it ships: 32 bits wide, from another compiler, on a core that forgives no
// misaligned access. It must do what the host's build does, which is held to liblzma.
#include "include/layout.h"
#include "tests/support/machine.h"
#include "tests/xz/chunk_writer.h"
#include "tests/xz/comparison.h"
#include "tests/xz/generator.h"
#include "tests/xz/reference.h"

#include <gtest/gtest.h>

namespace {

// The image, the record, the input and the output start 1 MiB apart, so a stream or an output
// under 1 MiB, lead included, cannot run into the next region.
constexpr uint32_t ram = 0x80000000;
constexpr uint32_t load_address = ram + 0x100000;
constexpr uint32_t record = ram + 0x200000;
constexpr uint32_t input = ram + 0x300000;
constexpr uint32_t output = ram + 0x400000;

// The leads shift the input and output off word alignment. Each call boots a fresh machine, then
// calls the decoder directly on buffers placed in its memory.
void expect_same_on_target(const test_stream& stream, uint32_t in_lead, uint32_t out_lead) {
    static const boot_image image = pack_kernel(demo_kernel(1024));
    const auto in_size = static_cast<uint32_t>(stream.content.size());
    const auto room = static_cast<uint32_t>(stream.unpacked_size);

    // A whole boot leaves the global offset table corrected and the CRC table filled.
    machine board(processor_named("sa1110"), image, load_address);
    ASSERT_EQ(board.run(load_address, ram + KERNEL_OFFSET), machine::ending::arrived);
    board.put(input + in_lead, stream.content);
    // Six 32-bit words in the order of the decoder's buffer record: address, position and size of
    // the input, then the same for the output.
    board.put(record, to_bytes({input + in_lead, 0, in_size, output + out_lead, 0, room}));

    const uint32_t result =
        board.call("_Z10xz_dec_runP6xz_decP6xz_buf", {board.address_of("scratch_arena"), record});
    ASSERT_EQ(result, decode_and_compare(stream.content, room));
    // A stream that fails has only its result code compared, not what was written before the
    // failure.
    if (result == XZ_STREAM_END) {
        const bytes expected = reference_decode(stream.content, room).output;
        EXPECT_TRUE(std::ranges::equal(board.memory(output + out_lead, expected.size()), expected));
    }
}

TEST(xz_on_target, generated_streams_with_and_without_damage) {
    for (uint32_t seed = 0; seed < 32; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        choices choose(seed);
        // Seeds 0 to 15 go through all 16 pairs of leads with sound streams, and 16 to 31 do so
        // again with damaged ones. Seed 6 gives an input lead of 2 and an output lead of 1.
        expect_same_on_target(seed < 16 ? generate_sound_stream(choose)
                                        : generate_damaged_stream(choose),
                              seed % 4, seed / 4 % 4);
    }
}

TEST(xz_on_target, a_size_that_is_right_only_in_its_low_32_bits) {
    test_stream stream =
        make_stream({{.chunks = chunk_writer().store(stored_with_new_dictionary, {1}).finish(),
                      .states_unpacked_size = true,
                      .spare_header_words = 1}});
    // The first five bytes are a variable-length integer, seven bits per byte with the lowest
    // first: 1 + (0x10 << 28) = 2^32 + 1. Cut to 32 bits that is 1, the true size. The filter
    // entry follows, pushed back into the spare header word.
    std::ranges::copy(bytes{0x81, 0x80, 0x80, 0x80, 0x10, 0x21, 1, 0},
                      &stream.content[stream.block_header + 2]);
    // The header ends in a CRC32 of its own bytes, so the patch has to come first.
    stream.reseal();
    expect_same_on_target(stream, 0, 0);
}

} // namespace
