/*
 * Has liblzma decode whole streams for the comparison, and bare chunks for the CRCs of the
 * container. A stream that it accepts is parsed a second time for features that our decoder lacks;
 * this second look checks few bounds and relies on the first having found the stream sound. Large
 * allocations share one mapping, so only one decoder at a time may hold a large dictionary.
 */
#include "tests/xz/reference.h"

#include <algorithm>
#include <cstdlib>
#include <lzma.h>
#include <stdexcept>
#include <sys/mman.h>

namespace {

void require(bool condition) {
    if (!condition) {
        throw std::logic_error("liblzma could not be set up, or contradicts itself");
    }
}

// liblzma allocates the dictionary that a header declares, up to 4 GiB, one at a time. The
// sanitizer's heap would take long over that, where untouched address space costs nothing.
void* dictionary_space() {
    static void* const space = mmap(nullptr, size_t{1} << 32, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    require(space != MAP_FAILED);
    return space;
}

void* allocate(void* /*opaque*/, size_t count, size_t size) {
    return count * size >= 0x10000 ? dictionary_space() : std::malloc(count * size);
}

// The mapping stays for the whole run, so only blocks from the heap are freed.
void release(void* /*opaque*/, void* block) {
    if (block != dictionary_space()) {
        std::free(block);
    }
}

constexpr lzma_allocator allocator{allocate, release, nullptr};

bool has_supported_filters(const uint8_t* block_header) {
    const uint8_t flags = block_header[1];
    const uint8_t* filters = block_header + 2;
    for (const int size_field : {0x40, 0x80}) {
        // Steps over a stated size, whose bytes are 0x80 or more except for the last. With 0xac
        // 0x02 the second test ends the loop, and by then filters has passed both.
        while ((flags & size_field) != 0 && *filters++ >= 0x80) {
        }
    }
    const bool has_converter = filters[0] == LZMA_FILTER_ARM && filters[1] == 0;
    // With any other filter in front, or a second converter, last[0] is not LZMA2 and the block
    // counts as unsupported. last[1] is the size of the properties and last[2] the dictionary's.
    const uint8_t* const last = has_converter ? filters + 2 : filters;
    return last[0] == LZMA_FILTER_LZMA2 && last[2] <= 39;
}

bool is_supported(std::span<const uint8_t> stream) {
    // This holds only if the stream ends with its footer, so the caller leaves out whatever
    // follows.
    const size_t footer = stream.size() - LZMA_STREAM_HEADER_SIZE;
    lzma_stream_flags flags;
    require(lzma_stream_footer_decode(&flags, &stream[footer]) == LZMA_OK);

    lzma_index* index = nullptr;
    uint64_t limit = UINT64_MAX;
    size_t at = footer - flags.backward_size;
    require(lzma_index_buffer_decode(&index, &limit, nullptr, stream.data(), &at, footer) ==
            LZMA_OK);

    bool supported = flags.check == LZMA_CHECK_NONE || flags.check == LZMA_CHECK_CRC32;
    lzma_index_iter walk;
    lzma_index_iter_init(&walk, index);
    // The iterator returns 0 as long as it finds another block. It walks the index itself, which
    // must therefore outlive the loop.
    while (supported && lzma_index_iter_next(&walk, LZMA_INDEX_ITER_BLOCK) == 0) {
        supported = has_supported_filters(&stream[walk.block.compressed_file_offset]);
    }
    lzma_index_end(index, nullptr);
    return supported;
}

} // namespace

reference_result reference_decode(const bytes& input, size_t room) {
    reference_result result{verdict::refused, 0, bytes(room)};
    uint64_t limit = UINT64_MAX;
    size_t produced = 0;
    // Without flags liblzma stops after the first stream, and the limit lets a dictionary of any
    // size through. A status other than the two below leaves the verdict at refused.
    const lzma_ret status =
        lzma_stream_buffer_decode(&limit, 0, &allocator, input.data(), &result.consumed,
                                  input.size(), result.output.data(), &produced, room);
    result.output.resize(produced);
    if (status == LZMA_OK) {
        result.judgement = is_supported({input.data(), result.consumed})
                               ? verdict::sound
                               : verdict::sound_but_unsupported;
    } else if (status == LZMA_FORMAT_ERROR) {
        result.judgement = verdict::not_xz;
    }
    return result;
}

bytes reference_unpack_chunks(const bytes& chunks, bool converter) {
    lzma_options_lzma options{};
    options.dict_size = 1 << 30;
    const lzma_filter filters[] = {
        {LZMA_FILTER_ARM, nullptr}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream decoder{};
    decoder.allocator = &allocator;
    require(lzma_raw_decoder(&decoder, converter ? filters : filters + 1) == LZMA_OK);

    bytes output;
    decoder.next_in = chunks.data();
    decoder.avail_in = chunks.size();
    // Broken chunks are expected here: an error just ends the loop, and what came out before it is
    // kept. The buffer grows to twice the output so far, from 4 KiB to 8 and so on; resize() can
    // move it, so next_out is set anew each time.
    do {
        output.resize(std::max<size_t>(0x1000, 2 * decoder.total_out));
        decoder.next_out = &output[decoder.total_out];
        decoder.avail_out = output.size() - decoder.total_out;
    } while (lzma_code(&decoder, LZMA_FINISH) == LZMA_OK);
    output.resize(decoder.total_out);
    lzma_end(&decoder);
    return output;
}
