/*
 * Turns a row of choices into .xz streams: a stream makes blocks, a block makes chunks and a chunk
 * makes packets, by rules that keep them sound unless a flaw is asked for. Flaws in packets and
 * chunks go in before the container is built, so that its sizes and CRCs are worked out from the
 * flawed chunks. The other kinds of damage are done to the finished stream. Choices use up the
 * script as they are made, so the order of the calls decides what a script means.
 */
#include "tests/xz/generator.h"

#include "tests/xz/chunk_writer.h"

#include <algorithm>
#include <bit>

uint8_t choices::byte() {
    if (script_.empty()) {
        return static_cast<uint8_t>(chance_());
    }
    const uint8_t value = script_.front();
    script_ = script_.subspan(1);
    return value;
}

// Takes as many bytes as the limit calls for, whatever their values: none for 1, one for up to
// 256, two for 257. The limit must not be 0, since the remainder is taken by it.
uint32_t choices::below(size_t limit) {
    size_t value = 0;
    for (size_t covered = 1; covered < limit; covered <<= 8) {
        value = value << 8 | byte();
    }
    return static_cast<uint32_t>(value % limit);
}

// Draws a power of two first and then a number below it. For a limit of 256 the inner draw gives 0
// to 8, so the bound is 2, 4, 8 and so on, and never more than 256.
uint32_t choices::any_size_below(size_t limit) {
    return below(std::min(limit, size_t{2} << below(std::bit_width(limit))));
}

namespace {

enum class flaw {
    none,
    in_packets,
    in_chunks,
    behind_crcs,
    anywhere,
    in_length,
    count
};

/// Often the top byte of a BL, to give the converter work.
uint8_t data_byte(choices& choose) {
    return choose.one_in(8) ? 0xeb : choose.byte();
}

void damage(choices& choose, bytes& data) {
    for (uint32_t count = 1 + choose.any_size_below(4); count != 0; --count) {
        // Headers are at the ends.
        const size_t depth = choose.any_size_below(data.size());
        uint8_t& victim = data[choose.one_in(2) ? depth : data.size() - 1 - depth];
        victim =
            static_cast<uint8_t>(choose.one_in(2) ? victim ^ 1 << choose.below(8) : choose.byte());
    }
}

void add_packet(choices& choose, chunk_writer& writer, size_t dictionary_size, bool flawed) {
    // At position 0 the reach is 1 although nothing is there yet, which keeps the limits below
    // from being 0. A sound stream is then held to a literal.
    const size_t reach = std::clamp<size_t>(writer.position(), 1, dictionary_size);
    const uint32_t length = 2 + choose.any_size_below(272);
    if (flawed && choose.one_in(64)) {
        writer.match(reach + 1 + choose.any_size_below(UINT32_MAX - reach), length);
        return;
    }
    switch (writer.position() == 0 && !flawed ? 0 : choose.below(8)) {
    case 0:
    case 1:
    case 2:
        writer.literal(data_byte(choose));
        break;
    case 3:
        // The XOR is mostly small, so the literal tends to share its upper bits with the byte at
        // the latest distance. LZMA codes a literal right after a match against that byte.
        writer.literal(writer.byte_at_latest_distance() ^
                       static_cast<uint8_t>(choose.any_size_below(256)));
        break;
    case 4:
        writer.match(1 + choose.any_size_below(reach), length);
        break;
    case 5:
        writer.match(reach - choose.any_size_below(reach), length);
        break;
    case 6:
        writer.repeat(choose.below(4), length);
        break;
    default:
        writer.repeat_byte();
    }
}

lzma_properties choose_properties(choices& choose) {
    const uint32_t lc = choose.below(5);
    return {.lc = lc, .lp = choose.below(5 - lc), .pb = choose.below(5)};
}

bytes generate_chunks(choices& choose, size_t dictionary_size, bool flawed) {
    chunk_writer writer;
    // The weakest reset that the next packed chunk may have. A stored chunk with a new dictionary
    // lowers it only to packed_with_properties, because it brings no properties itself; a packed
    // chunk lowers it to packed.
    uint32_t least_reset = packed_with_new_dictionary;
    for (uint32_t chunks = choose.below(6); chunks != 0; --chunks) {
        // A floor of 0 lets a flawed chunk fall short, for instance with 0x80 at the very start.
        const uint32_t reset = std::max(flawed && choose.one_in(8) ? 0 : least_reset,
                                        packed + 0x20 * choose.any_size_below(4));
        if (choose.one_in(4)) {
            bytes data(1 + choose.any_size_below(200));
            std::generate(data.begin(), data.end(), [&] { return data_byte(choose); });
            const bool new_dictionary = reset == packed_with_new_dictionary;
            writer.store(new_dictionary ? stored_with_new_dictionary : stored, data);
            least_reset = new_dictionary ? packed_with_properties : least_reset;
            continue;
        }
        writer.begin(static_cast<chunk_kind>(reset), choose_properties(choose));
        for (uint32_t packets = 1 + choose.any_size_below(400); packets != 0; --packets) {
            add_packet(choose, writer, dictionary_size, flawed);
        }
        writer.end();
        least_reset = packed;
    }
    return writer.finish();
}

block_recipe generate_block(choices& choose, flaw kind) {
    const uint32_t property = choose.any_size_below(40);
    block_recipe block{
        .chunks = {},
        .converter = choose.one_in(2),
        .dictionary_property = static_cast<uint8_t>(property),
        .states_packed_size = choose.one_in(2),
        .states_unpacked_size = choose.one_in(2),
        .spare_header_words = choose.one_in(4) ? choose.any_size_below(250) : 0,
    };
    // Property 0 means 4 KiB, 1 means 6, 2 means 8 and 3 means 12. Matches in a sound stream stay
    // within this size.
    const size_t dictionary_size = size_t{property % 2 == 0 ? 4096U : 6144U} << property / 2;
    block.chunks = generate_chunks(choose, dictionary_size, kind == flaw::in_packets);
    if (kind == flaw::in_chunks) {
        damage(choose, block.chunks);
    }
    return block;
}

test_stream generate_stream(choices& choose, flaw kind) {
    const bool with_crc = choose.one_in(2);
    std::vector<block_recipe> blocks(choose.one_in(2) ? 1 : choose.below(4));
    std::generate(blocks.begin(), blocks.end(), [&] { return generate_block(choose, kind); });
    return make_stream(blocks, with_crc);
}

} // namespace

test_stream generate_sound_stream(choices& choose) {
    return generate_stream(choose, flaw::none);
}

test_stream generate_damaged_stream(choices& choose) {
    // Adding 1 to a number from 0 to 4 leaves out none and count.
    const auto kind = static_cast<flaw>(1 + choose.below(static_cast<size_t>(flaw::count) - 1));
    test_stream stream = generate_stream(choose, kind);
    if (kind == flaw::behind_crcs || kind == flaw::anywhere) {
        damage(choose, stream.content);
    }
    // The CRCs fit again after this, so the damage has to be found by what the fields say.
    if (kind == flaw::behind_crcs) {
        stream.reseal();
    }
    if (kind == flaw::in_length) {
        stream.content.resize(choose.below(stream.content.size()));
    }
    return stream;
}
