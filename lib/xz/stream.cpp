// The .xz container: a header, any number of blocks, an index that lists them, and a footer.
#include "lib/xz/branch_converter.h"
#include "lib/xz/crc32.h"
#include "lib/xz/lzma2.h"
#include "lib/xz/reader.h"
#include "lib/xz/xz.h"

struct xz_dec {
    xz::lzma_state lzma;
};

namespace xz {
namespace {

constexpr uint8_t header_magic[] = {0xfd, '7', 'z', 'X', 'Z', 0};
constexpr uint32_t footer_magic = 'Y' << 8 | 'Z';

// The stream's flags hold nothing but the kind of check.
constexpr uint32_t check_none = 0;
constexpr uint32_t check_crc32 = 1;

// A block header's flags. The others are reserved, or ask for more than two filters.
constexpr uint32_t has_second_filter = 0x01;
constexpr uint32_t has_packed_size = 0x40;
constexpr uint32_t has_unpacked_size = 0x80;

// A filter's ID, then the size of its properties.
constexpr uint32_t arm_filter = 0x07'00;
constexpr uint32_t lzma2_filter = 0x21'01;
constexpr uint32_t max_dictionary_property = 39;

// Stands where the next block's header size would.
constexpr uint8_t index_indicator = 0;

// Blocks and the index are padded to whole units, and sizes of headers are counted in them.
constexpr size_t unit = 4;
constexpr size_t crc_size = 4;

struct block_header {
    uint32_t flags;
    size_t packed_size;
    size_t unpacked_size;
    uint32_t dictionary_size;
};

/// A list of blocks in constant memory, to compare the index with the blocks that were decoded.
struct block_digest {
    size_t count = 0;
    size_t unpadded_total = 0;
    size_t unpacked_total = 0;
    uint32_t crc = 0;

    void add(size_t unpadded_size, size_t unpacked_size) {
        ++count;
        unpadded_total += unpadded_size;
        unpacked_total += unpacked_size;
        const size_t record[] = {unpadded_size, unpacked_size};
        crc = crc32(record, sizeof record, crc);
    }

    bool operator==(const block_digest&) const = default;
};

struct stream {
    reader in;
    room out;
    uint32_t check = check_none;
    block_digest blocks{};
};

size_t distance(const uint8_t* from, const uint8_t* to) {
    return static_cast<size_t>(to - from);
}

/// Reads the zeros that fill up the last unit of what began at `start`.
void read_padding(reader& in, const uint8_t* start) {
    while (!in.failed && distance(start, in.next) % unit != 0) {
        if (in.byte() != 0) {
            in.failed = true;
        }
    }
}

/// Reads the CRC of everything since `start`. True if that and all the reads so far are good.
bool read_crc(reader& in, const uint8_t* start) {
    const uint32_t crc = crc32(start, distance(start, in.next));
    return in.little_endian_32() == crc && !in.failed;
}

xz_ret read_stream_header(reader& in, uint32_t& check) {
    for (const uint8_t expected : header_magic) {
        if (in.byte() != expected) {
            return in.failed ? XZ_DATA_ERROR : XZ_FORMAT_ERROR;
        }
    }
    const uint8_t* const flags = in.next;
    check = in.big_endian_16();
    if (!read_crc(in, flags)) {
        return XZ_DATA_ERROR;
    }
    return check == check_none || check == check_crc32 ? XZ_OK : XZ_OPTIONS_ERROR;
}

/// False if the chain is not LZMA2 alone or behind the ARM converter, followed by zeros.
bool read_filters(reader& fields, block_header& header) {
    if ((header.flags & has_second_filter) != 0 && fields.big_endian_16() != arm_filter) {
        return false;
    }
    if (fields.big_endian_16() != lzma2_filter) {
        return false;
    }
    const uint32_t property = fields.byte();
    if (property > max_dictionary_property) {
        return false;
    }
    header.dictionary_size = (2 + property % 2) << (property / 2 + 11);
    while (fields.left() != 0) {
        if (fields.byte() != 0) {
            return false;
        }
    }
    return true;
}

xz_ret read_block_header(reader& in, block_header& header) {
    const uint8_t* const start = in.next;
    const size_t size = in.byte() * unit;
    if (size > distance(start, in.end)) {
        return XZ_DATA_ERROR;
    }
    reader fields{in.next, start + size};
    in.next = fields.end;
    if (!read_crc(in, start)) {
        return XZ_DATA_ERROR;
    }

    header.flags = fields.byte();
    if ((header.flags & ~(has_second_filter | has_packed_size | has_unpacked_size)) != 0) {
        return XZ_OPTIONS_ERROR;
    }
    header.packed_size = (header.flags & has_packed_size) != 0 ? fields.number() : 0;
    header.unpacked_size = (header.flags & has_unpacked_size) != 0 ? fields.number() : 0;
    const bool supported = read_filters(fields, header);
    if (fields.failed) {
        return XZ_DATA_ERROR;
    }
    return supported ? XZ_OK : XZ_OPTIONS_ERROR;
}

xz_ret decode_block(stream& s, lzma_state& lzma) {
    const uint8_t* const start = s.in.next;
    block_header header;
    if (const xz_ret result = read_block_header(s.in, header); result != XZ_OK) {
        return result;
    }

    const uint8_t* const packed = s.in.next;
    uint8_t* const unpacked = s.out.next;
    if (const xz_ret result = decode_lzma2(lzma, header.dictionary_size, s.in, s.out);
        result != XZ_OK) {
        return result;
    }
    const size_t size = distance(unpacked, s.out.next);
    if (((header.flags & has_packed_size) != 0 &&
         header.packed_size != distance(packed, s.in.next)) ||
        ((header.flags & has_unpacked_size) != 0 && header.unpacked_size != size)) {
        return XZ_DATA_ERROR;
    }

    // Not chunk by chunk: until the block ends, matches copy from the converted bytes.
    if ((header.flags & has_second_filter) != 0) {
        restore_arm_branches(unpacked, size);
    }

    const bool has_crc = s.check == check_crc32;
    s.blocks.add(distance(start, s.in.next) + (has_crc ? crc_size : 0), size);
    read_padding(s.in, start);
    if (has_crc && s.in.little_endian_32() != crc32(unpacked, size)) {
        return XZ_DATA_ERROR;
    }
    return s.in.failed ? XZ_DATA_ERROR : XZ_OK;
}

bool read_index(reader& in, const block_digest& decoded) {
    const uint8_t* const start = in.next;
    in.byte(); // The indicator
    block_digest listed;
    for (const size_t count = in.number(); listed.count != count && !in.failed;) {
        const size_t unpadded_size = in.number();
        listed.add(unpadded_size, in.number());
    }
    read_padding(in, start);
    return read_crc(in, start) && listed == decoded;
}

bool read_footer(reader& in, size_t index_size, uint32_t check) {
    const uint32_t crc = in.little_endian_32();
    const uint8_t* const fields = in.next;
    return in.little_endian_32() == index_size / unit - 1 && in.big_endian_16() == check &&
           crc32(fields, distance(fields, in.next)) == crc && in.big_endian_16() == footer_magic;
}

xz_ret decode_stream(stream& s, lzma_state& lzma) {
    xz_ret result = read_stream_header(s.in, s.check);
    while (result == XZ_OK && s.in.left() != 0 && *s.in.next != index_indicator) {
        result = decode_block(s, lzma);
    }
    if (result != XZ_OK) {
        return result;
    }
    const uint8_t* const index = s.in.next;
    return read_index(s.in, s.blocks) && read_footer(s.in, distance(index, s.in.next), s.check)
               ? XZ_STREAM_END
               : XZ_DATA_ERROR;
}

} // namespace
} // namespace xz

xz_dec* xz_dec_init(xz_mode /*mode*/, uint32_t /*dictionary_limit*/) {
    return static_cast<xz_dec*>(scratch_alloc(sizeof(xz_dec)));
}

xz_ret xz_dec_run(xz_dec* decoder, xz_buf* buffer) {
    xz::stream s{
        .in = {buffer->in + buffer->in_pos, buffer->in + buffer->in_size},
        .out = {buffer->out + buffer->out_pos, buffer->out + buffer->out_size},
    };
    const xz_ret result = xz::decode_stream(s, decoder->lzma);
    if (result == XZ_STREAM_END) {
        buffer->in_pos = xz::distance(buffer->in, s.in.next);
        buffer->out_pos = xz::distance(buffer->out, s.out.next);
    }
    return result;
}

void xz_dec_end(xz_dec* decoder) {
    scratch_release(decoder);
}
