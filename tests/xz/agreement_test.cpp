// Our decoder against liblzma, on many streams. Every decode_and_compare is an assertion.
#include "tests/xz/chunk_writer.h"
#include "tests/xz/comparison.h"
#include "tests/xz/generator.h"

#include <gmock/gmock.h>
#include <lzma.h>
#include <set>

void report_difference(const char* complaint) {
    ADD_FAILURE() << complaint;
}

namespace {

using testing::ElementsAre;

/// Noise between repeats from near and far.
bytes sample_data(size_t size) {
    choices choose(1);
    bytes data{0};
    while (data.size() < size) {
        for (uint32_t count = choose.any_size_below(16); count != 0; --count) {
            data.push_back(choose.byte());
        }
        const size_t distance = 1 + choose.any_size_below(data.size());
        for (uint32_t count = choose.any_size_below(600); count != 0; --count) {
            data.push_back(data[data.size() - distance]);
        }
    }
    return data;
}

bytes noise(size_t size) {
    choices choose(2);
    bytes data(size);
    std::generate(data.begin(), data.end(), [&] { return choose.byte(); });
    return data;
}

bytes pack_with_liblzma(const bytes& data, lzma_properties properties) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    options.dict_size = static_cast<uint32_t>(data.size());
    options.lc = properties.lc;
    options.lp = properties.lp;
    options.pb = properties.pb;
    lzma_filter filters[] = {
        {LZMA_FILTER_ARM, nullptr}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    bytes stream(lzma_stream_buffer_bound(data.size()));
    size_t size = 0;
    EXPECT_EQ(lzma_stream_buffer_encode(filters, LZMA_CHECK_CRC32, nullptr, data.data(),
                                        data.size(), stream.data(), &size, stream.size()),
              LZMA_OK);
    stream.resize(size);
    return stream;
}

/// Small, and with one of each field.
test_stream two_block_stream(bool with_crc) {
    chunk_writer first;
    first.store(stored_with_new_dictionary, {1, 2, 3, 0xeb, 5});
    first.begin(packed_with_properties).literal(6).match(4, 150).literal(7).end();
    first.begin(packed).repeat(0, 3).repeat_byte().end();
    chunk_writer second;
    second.begin(packed_with_new_dictionary).literal(8).repeat(3, 12).end();
    return make_stream({{.chunks = first.finish(),
                         .converter = true,
                         .states_packed_size = true,
                         .states_unpacked_size = true},
                        {.chunks = second.finish(), .spare_header_words = 1}},
                       with_crc);
}

TEST(xz_agreement, every_lc_lp_pb_from_a_real_encoder) {
    const bytes data = sample_data(20'000);
    for (uint32_t lc = 0; lc <= 4; ++lc) {
        for (uint32_t lp = 0; lc + lp <= 4; ++lp) {
            for (uint32_t pb = 0; pb <= 4; ++pb) {
                SCOPED_TRACE(testing::Message() << "lc " << lc << ", lp " << lp << ", pb " << pb);
                EXPECT_EQ(decode_and_compare(pack_with_liblzma(data, {lc, lp, pb}), data.size()),
                          XZ_STREAM_END);
            }
        }
    }
}

TEST(xz_agreement, the_largest_chunks_and_far_matches_from_a_real_encoder) {
    bytes data;
    for (const bytes& part :
         {sample_data(1'000'000), noise(200'000), bytes(4'500'000), sample_data(1'000'000)}) {
        append(data, part);
    }
    EXPECT_EQ(decode_and_compare(pack_with_liblzma(data, {}), data.size()), XZ_STREAM_END);
}

TEST(xz_agreement, stored_bytes_of_every_small_size_at_every_alignment) {
    for (size_t size = 1; size <= 70; ++size) {
        bytes data = noise(size);
        data.back() = 0xeb;
        const test_stream stream =
            make_stream({{chunk_writer().store(stored_with_new_dictionary, data).finish(), true}});
        for (size_t lead = 0; lead < 16; ++lead) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", lead " << lead);
            EXPECT_EQ(decode_and_compare(stream.content, size, {lead / 4, lead % 4}),
                      XZ_STREAM_END);
        }
    }
}

TEST(xz_agreement, generated_streams) {
    for (uint32_t seed = 0; seed < 4000; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        choices choose(seed);
        const test_stream stream = generate_sound_stream(choose);
        ASSERT_EQ(
            decode_and_compare(stream.content, stream.unpacked_size, {seed % 4, seed / 4 % 4}),
            XZ_STREAM_END);
    }
}

TEST(xz_agreement, generated_streams_with_damage) {
    std::set<xz_ret> results;
    for (uint32_t seed = 0; seed < 15000; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        choices choose(seed);
        const test_stream stream = generate_damaged_stream(choose);
        results.insert(decode_and_compare(stream.content, stream.unpacked_size));
    }
    EXPECT_THAT(results, ElementsAre(XZ_STREAM_END, XZ_FORMAT_ERROR, XZ_OPTIONS_ERROR,
                                     XZ_DATA_ERROR, XZ_BUF_ERROR));
}

TEST(xz_agreement, every_flipped_bit_with_the_crcs_left_and_mended) {
    for (const bool with_crc : {false, true}) {
        const test_stream sound = two_block_stream(with_crc);
        for (size_t bit = 0; bit < 8 * sound.content.size(); ++bit) {
            SCOPED_TRACE(testing::Message() << "bit " << bit << ", CRC " << with_crc);
            test_stream stream = sound;
            stream.content[bit / 8] ^= 1 << bit % 8;
            decode_and_compare(stream.content, stream.unpacked_size + 0x200);
            stream.reseal();
            decode_and_compare(stream.content, stream.unpacked_size + 0x200);
        }
    }
}

TEST(xz_agreement, input_that_ends_early_is_damaged_and_room_that_does_is_too_small) {
    const test_stream stream = two_block_stream(true);
    for (bytes cut = stream.content; !cut.empty();) {
        cut.pop_back();
        EXPECT_EQ(decode_and_compare(cut, stream.unpacked_size), XZ_DATA_ERROR) << cut.size();
    }
    for (size_t room = 0; room < stream.unpacked_size; ++room) {
        EXPECT_EQ(decode_and_compare(stream.content, room), XZ_BUF_ERROR) << room;
    }
}

} // namespace
