#include "lib/xz/lzma2.h"

#include "lib/xz/copy.h"
#include "lib/xz/lzma.h"

namespace xz {
namespace {

// A chunk's first byte. In a packed chunk its low five bits are the top of the unpacked size.
constexpr uint32_t end_marker = 0x00;
constexpr uint32_t stored_with_new_dictionary = 0x01;
constexpr uint32_t stored = 0x02;
constexpr uint32_t packed = 0x80;
constexpr uint32_t packed_with_reset = 0xa0;
constexpr uint32_t packed_with_properties = 0xc0;
constexpr uint32_t packed_with_new_dictionary = 0xe0;

// No stream can end sooner after a chunk than with an end marker, an index and a footer. Insisting
// on those bytes gives LZMA the slack to test for the end of its input only between packets.
constexpr size_t shortest_trailer = 1 + 8 + 12;
static_assert(shortest_trailer >= longest_packet);

struct chunk {
    uint32_t control;
    uint32_t size;
    uint32_t size_in_stream;
    uint32_t properties;

    [[nodiscard]] bool is_packed() const { return control >= packed; }
    [[nodiscard]] bool has_properties() const { return control >= packed_with_properties; }
    [[nodiscard]] bool starts_dictionary() const {
        return control == stored_with_new_dictionary || control >= packed_with_new_dictionary;
    }
};

chunk read_chunk_header(reader& in, uint32_t control) {
    const uint32_t size = in.big_endian_16() + 1;
    chunk header{control, size, size, 0};
    if (header.is_packed()) {
        header.size += (control & 0x1f) << 16;
        header.size_in_stream = in.big_endian_16() + 1;
        header.properties = header.has_properties() ? in.byte() : 0;
    } else if (control > stored) {
        in.failed = true;
    }
    return header;
}

/// Makes the resets that a packed chunk asks for. Every dictionary begins without properties.
bool prepare_lzma(lzma_state& state, const chunk& header, bool& properties_known) {
    if (header.has_properties()) {
        properties_known = state.set_properties(header.properties);
    }
    if (properties_known && header.control >= packed_with_reset) {
        state.reset();
    }
    return properties_known;
}

} // namespace

xz_ret decode_lzma2(lzma_state& state, uint32_t dictionary_size, reader& in, room& out) {
    const uint8_t* dictionary_start = nullptr;
    bool properties_known = false;

    for (uint32_t control = in.byte(); control != end_marker; control = in.byte()) {
        const chunk header = read_chunk_header(in, control);
        if (in.failed || in.left() < header.size_in_stream + shortest_trailer) {
            return XZ_DATA_ERROR;
        }
        if (header.size > static_cast<size_t>(out.end - out.next)) {
            return XZ_BUF_ERROR;
        }
        if (header.starts_dictionary()) {
            dictionary_start = out.next;
            properties_known = false;
        } else if (dictionary_start == nullptr) {
            return XZ_DATA_ERROR;
        }

        if (!header.is_packed()) {
            copy_bytes(out.next, in.next, header.size);
        } else if (!prepare_lzma(state, header, properties_known) ||
                   !decode_lzma(state, in.next, header.size_in_stream,
                                {dictionary_start, out.next, dictionary_size}, header.size)) {
            return XZ_DATA_ERROR;
        }
        in.next += header.size_in_stream;
        out.next += header.size;
    }
    return in.failed ? XZ_DATA_ERROR : XZ_OK;
}

} // namespace xz
