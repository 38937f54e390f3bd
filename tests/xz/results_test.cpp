// The exact result for each kind of fault, and for the sound streams that come closest to one.
#include "tests/xz/chunk_writer.h"
#include "tests/xz/comparison.h"
#include "tests/xz/container.h"

#include <gtest/gtest.h>

namespace {

// More than the longest output decoded into it, 5002 bytes, so that a lack of room decides none of
// the results.
constexpr size_t ample_room = 0x4000;

// Leaves the chunk open: the caller adds the packets and calls end().
chunk_writer first_chunk(lzma_properties properties = {}) {
    chunk_writer writer;
    writer.begin(packed_with_new_dictionary, properties);
    return writer;
}

chunk_writer stored_start(size_t size) {
    return chunk_writer().store(stored_with_new_dictionary, bytes(size, 'a'));
}

// The stored chunk starts a new dictionary but has no properties, so the packed one has to bring
// them.
chunk_writer match_after(size_t size, uint64_t distance) {
    return stored_start(size).begin(packed_with_properties).match(distance, 2).end();
}

TEST(xz_results, of_changes_to_the_container) {
    // Its block header: size, flags, two stated sizes, 07 00, 21 01, the dictionary, and padding.
    const test_stream sound = make_stream({{.chunks = stored_start(5).finish(),
                                            .converter = true,
                                            .states_packed_size = true,
                                            .states_unpacked_size = true}});
    // Both sizes and two filters make the flags 0xc1. At header + 2 stands 9, for three bytes of
    // chunk header, five of data and the end marker, and at header + 3 stands 5. The padding is
    // header + 9 to header + 11.
    const size_t header = sound.block_header;
    // A header size of 0xff would mean 1024 bytes, where the whole stream has 64. The index reads
    // 0, 1, 29, 5, and 29 is made up of 16 bytes of block header, 9 of chunks and 4 of CRC.
    const struct {
        const char* name;
        size_t at;
        bytes change;
        xz_ret result;
    } cases[] = {
        {"the magic's first byte", 0, {0xfe}, XZ_FORMAT_ERROR},
        {"the magic's last byte", 5, {1}, XZ_FORMAT_ERROR},
        {"a reserved stream flag", 6, {1}, XZ_OPTIONS_ERROR},
        {"CRC-64", 7, {0x04}, XZ_OPTIONS_ERROR},
        {"SHA-256", 7, {0x0a}, XZ_OPTIONS_ERROR},
        {"a header beyond the input", header, {0xff}, XZ_DATA_ERROR},
        {"a reserved block flag", header + 1, {0xc5}, XZ_OPTIONS_ERROR},
        {"three filters", header + 1, {0xc2, 9, 5, 7, 0, 7, 0, 0x21, 1, 0}, XZ_OPTIONS_ERROR},
        {"the stated packed size", header + 2, {8}, XZ_DATA_ERROR},
        {"the stated unpacked size", header + 3, {0}, XZ_DATA_ERROR},
        {"a size in a long form", header + 3, {0x85, 0, 7, 0, 0x21, 1, 0}, XZ_DATA_ERROR},
        {"the Thumb converter", header + 4, {0x08}, XZ_OPTIONS_ERROR},
        {"a start offset", header + 1, {1, 7, 4, 0, 0, 0, 0, 0x21, 1, 0}, XZ_OPTIONS_ERROR},
        {"no LZMA2", header + 6, {0x03}, XZ_OPTIONS_ERROR},
        {"the largest dictionary", header + 8, {39}, XZ_STREAM_END},
        {"too large a dictionary", header + 8, {40}, XZ_OPTIONS_ERROR},
        {"the header's padding", header + 11, {1}, XZ_OPTIONS_ERROR},
        {"a byte of the data", sound.chunks + 3, {'b'}, XZ_DATA_ERROR},
        {"the block's padding", sound.index - 5, {1}, XZ_DATA_ERROR},
        {"the count of blocks", sound.index + 1, {0, 0, 0}, XZ_DATA_ERROR},
        {"a size in the index", sound.index + 3, {6}, XZ_DATA_ERROR},
        {"the size of the index", sound.footer + 4, {2}, XZ_DATA_ERROR},
        {"the footer's flags", sound.footer + 9, {0}, XZ_DATA_ERROR},
        {"the footer's magic", sound.footer + 11, {'Y'}, XZ_DATA_ERROR},
    };
    for (const auto& [name, at, change, result] : cases) {
        SCOPED_TRACE(name);
        test_stream stream = sound;
        // The change overwrites bytes and moves none, so the seals still point to the right
        // places. Resealing then leaves the changed field itself as the reason for the result. A
        // changed byte of the data is still found, because its CRC has no seal.
        std::copy(change.begin(), change.end(), &stream.content[at]);
        stream.reseal();
        EXPECT_EQ(decode_and_compare(stream.content, ample_room), result);
    }

    // A field that fails its CRC is damage, whatever it seems to ask for.
    for (const test_stream::seal& seal : sound.seals) {
        bytes content = sound.content;
        // No resealing here. In the stream header this turns check 1 into 5, an unsupported one,
        // so the result also shows that the CRC is looked at before the field.
        content[seal.end - 1] ^= 4;
        EXPECT_EQ(decode_and_compare(content, ample_room), XZ_DATA_ERROR) << seal.begin;
    }
}

TEST(xz_results, of_chunks_and_packets) {
    // The blocks declare 4096 bytes of dictionary, hence the pair of 4096 and 4097. LZMA codes a
    // distance less one, so 1 << 32 becomes 0xffffffff, its end marker, which LZMA2 does not
    // allow.
    const struct {
        const char* name;
        chunk_writer chunks;
        xz_ret result;
    } cases[] = {
        {"no chunk", {}, XZ_STREAM_END},
        {"an unknown kind", stored_start(1).store(chunk_kind{3}, {1}), XZ_DATA_ERROR},
        {"stored without a dictionary", chunk_writer().store(stored, {1}), XZ_DATA_ERROR},
        {"packed without a dictionary",
         chunk_writer().begin(packed_with_properties).literal(1).end(), XZ_DATA_ERROR},
        {"properties from an older dictionary",
         first_chunk()
             .literal(1)
             .end()
             .store(stored_with_new_dictionary, {2})
             .begin(packed_with_reset)
             .literal(3)
             .end(),
         XZ_DATA_ERROR},
        {"lc + lp = 5", first_chunk({.lc = 1, .lp = 4}).literal(1).end(), XZ_DATA_ERROR},
        {"pb = 5", first_chunk({.pb = 5}).literal(1).end(), XZ_DATA_ERROR},
        {"a repeat of nothing", first_chunk().repeat(0, 2).end(), XZ_DATA_ERROR},
        {"a repeated byte of nothing", first_chunk().repeat_byte().end(), XZ_DATA_ERROR},
        {"a match with the first byte", match_after(9, 9), XZ_STREAM_END},
        {"a match before the first byte", match_after(9, 10), XZ_DATA_ERROR},
        {"a match with an older dictionary",
         stored_start(9).begin(packed_with_new_dictionary).literal(1).match(2, 2).end(),
         XZ_DATA_ERROR},
        {"a match at the declared reach", match_after(5000, 4096), XZ_STREAM_END},
        {"a match beyond the declared reach", match_after(5000, 4097), XZ_DATA_ERROR},
        {"an end marker", match_after(9, 1ULL << 32), XZ_DATA_ERROR},
    };
    for (const auto& [name, chunks, result] : cases) {
        SCOPED_TRACE(name);
        // The data gets no CRC, so that a refusal can only come from the chunks.
        EXPECT_EQ(decode_and_compare(make_stream({{chunks.finish()}}, false).content, ample_room),
                  result);
    }
}

TEST(xz_results, the_index_must_list_the_blocks_in_their_order) {
    test_stream stream = make_stream({{stored_start(1).finish()}, {stored_start(2).finish()}});
    // Behind the index's first byte and the count stand two records of two bytes, 21, 1 and 22, 2.
    // Swapping them leaves their sums as they were, so comparing totals would not be enough.
    uint8_t* const records = &stream.content[stream.index + 2];
    std::rotate(records, records + 2, records + 4);
    stream.reseal();
    EXPECT_EQ(decode_and_compare(stream.content, ample_room), XZ_DATA_ERROR);
}

TEST(xz_results, a_match_may_not_outrun_its_chunk_at_the_end_of_the_room) {
    bytes chunks = first_chunk().literal(1).match(1, 9).end().finish();
    // The packets make 1 + 9 = 10 bytes, stored less one as 9. With 8 the chunk promises 9 bytes,
    // which is also all the room, so the match outruns both at once and has to be called damage,
    // not a lack of room.
    --chunks[2];
    EXPECT_EQ(decode_and_compare(make_stream({{chunks}}, false).content, 9), XZ_DATA_ERROR);
}

TEST(xz_results, packets_may_not_outrun_the_input) {
    // Zeros decode to literals for ever, and this chunk wants 2 MiB of them from five bytes.
    test_stream stream = make_stream({{{0xff, 0xff, 0xff, 0, 4, 0}}});
    // Cuts the stream right behind the chunk's header of six bytes. From there the loop adds a
    // zero at a time, so the input ends within the five packed bytes, just behind them, or further
    // on.
    stream.content.resize(stream.chunks + 6);
    for (int zeros = 0; zeros < 30; ++zeros) {
        EXPECT_EQ(decode_and_compare(stream.content, 2 << 20), XZ_DATA_ERROR) << zeros;
        stream.content.push_back(0);
    }
}

TEST(xz_results, what_follows_the_footer_is_left_alone) {
    const bytes stream = make_stream({{stored_start(5).finish()}}).content;
    // The comparison also checks that the input position stops at the end of the first stream,
    // whether stray bytes, zeros like padding or a second stream follow.
    for (const bytes& trailer : {bytes{5, 0, 0, 0}, bytes(4), stream}) {
        bytes input = stream;
        append(input, trailer);
        EXPECT_EQ(decode_and_compare(input, ample_room), XZ_STREAM_END);
    }
}

TEST(xz_results, there_is_no_decoder_without_scratch_memory) {
    scratch.refuses = true;
    EXPECT_EQ(xz_dec_init(XZ_SINGLE, 0), nullptr);
    // The state is shared by all tests, and later ones need their memory. EXPECT_EQ goes on after
    // a failure, so this line is reached in either case.
    scratch.refuses = false;
}

} // namespace
