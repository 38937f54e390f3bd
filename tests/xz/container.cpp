/*
 * Builds an .xz stream around given chunks: header, blocks, index and footer. The headers, the
 * index and the footer go in with zeros for their CRCs, and a seal notes for each the range and
 * the place, so that reseal() can fill them in at the end and again after a change. Each block
 * adds its sizes to the index, which therefore can only be written after the last block.
 */
#include "tests/xz/container.h"

#include "tests/xz/chunk_writer.h"
#include "tests/xz/reference.h"

#include <cstring>
#include <lzma.h>

namespace {

void append_word(bytes& to, size_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        to.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Seven bits to a byte, lowest first, with the top bit set on each byte but the last: 300 becomes
// 0xac 0x02.
void append_number(bytes& to, size_t value) {
    for (; value >= 0x80; value >>= 7) {
        to.push_back(static_cast<uint8_t>(value | 0x80));
    }
    to.push_back(static_cast<uint8_t>(value));
}

void pad(bytes& data) {
    data.resize((data.size() + 3) / 4 * 4);
}

void append_sealed(test_stream& stream, const bytes& fields) {
    const size_t begin = stream.content.size();
    append(stream.content, fields);
    stream.seals.push_back({begin, stream.content.size(), stream.content.size()});
    append_word(stream.content, 0);
}

bytes block_header(const block_recipe& block, size_t unpacked_size) {
    bytes header{0, 0};
    if (block.states_packed_size) {
        header[1] |= 0x40;
        append_number(header, block.chunks.size());
    }
    if (block.states_unpacked_size) {
        header[1] |= 0x80;
        append_number(header, unpacked_size);
    }
    if (block.converter) {
        header[1] |= 1;
        append(header, {LZMA_FILTER_ARM, 0});
    }
    append(header, {LZMA_FILTER_LZMA2, 1, block.dictionary_property});
    pad(header);
    header.resize(header.size() + 4 * block.spare_header_words);
    // The format counts words less one, and the CRC still to be appended is the one left out: 12
    // bytes here give 3 and make 16 in the stream. The count has to fit a byte, which limits the
    // spare words.
    header[0] = static_cast<uint8_t>(header.size() / 4);
    return header;
}

/// What the chunks' headers promise. Were the container to state how far liblzma gets instead, it
/// would give away every flaw that a lax decoder overlooks.
size_t promised_size(const bytes& chunks) {
    const auto size_at = [&](size_t at) { return 256U * chunks[at] + chunks[at + 1] + 1; };
    size_t total = 0;
    // Five bytes are what size_at(at + 3) needs. The shortest stored chunk, with one byte of data,
    // has that many together with its end marker, so it is still counted.
    for (size_t at = 0; at + 5 <= chunks.size() && chunks[at] != 0;) {
        const uint8_t kind = chunks[at];
        // A packed chunk keeps the upper bits of its size less one in its kind: 0xff 0xff 0xff is
        // 0x1f0000 + 0xffff + 1, or 2 MiB.
        total += size_at(at + 1) + (kind >= packed ? 0x10000U * (kind % 0x20) : 0);
        at += kind >= packed ? (kind >= packed_with_properties ? 6 : 5) + size_at(at + 3)
                             : 3 + size_at(at + 1);
    }
    return total;
}

void append_block(test_stream& stream, const block_recipe& block, bool with_crc, bytes& index) {
    const size_t size = promised_size(block.chunks);
    stream.unpacked_size += size;

    stream.block_header = stream.content.size();
    append_sealed(stream, block_header(block, size));
    stream.chunks = stream.content.size();
    append(stream.content, block.chunks);

    // The index lists the size without the padding, so this has to come before pad().
    append_number(index, stream.content.size() - stream.block_header + (with_crc ? 4 : 0));
    append_number(index, size);
    pad(stream.content);
    if (with_crc) {
        const bytes unpacked = reference_unpack_chunks(block.chunks, block.converter);
        append_word(stream.content, lzma_crc32(unpacked.data(), unpacked.size(), 0));
    }
}

} // namespace

// The CRC of a block's data has no seal and stays as it was. Seals hold offsets, so a change must
// not move any bytes ahead of this call.
void test_stream::reseal() {
    for (const auto [begin, end, at] : seals) {
        const uint32_t crc = lzma_crc32(&content[begin], end - begin, 0);
        std::memcpy(&content[at], &crc, sizeof crc);
    }
}

test_stream make_stream(const std::vector<block_recipe>& blocks, bool with_crc) {
    const bytes flags{0, static_cast<uint8_t>(with_crc ? LZMA_CHECK_CRC32 : LZMA_CHECK_NONE)};
    test_stream stream;
    stream.content = {0xfd, '7', 'z', 'X', 'Z', 0};
    append_sealed(stream, flags);

    bytes index{0};
    append_number(index, blocks.size());
    for (const block_recipe& block : blocks) {
        append_block(stream, block, with_crc, index);
    }
    pad(index);
    stream.index = stream.content.size();
    append_sealed(stream, index);

    stream.footer = stream.content.size();
    append_word(stream.content, 0);
    append_word(stream.content, index.size() / 4);
    append(stream.content, flags);
    // The footer's CRC stands ahead of the bytes it covers, so append_sealed() would not do here.
    stream.seals.push_back({stream.footer + 4, stream.content.size(), stream.footer});
    append(stream.content, {'Y', 'Z'});
    stream.reseal();
    return stream;
}
