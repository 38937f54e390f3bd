/*
 * Decodes an input once with our decoder and once with liblzma, then compares the verdict, the
 * output and the input position. Both buffers end exactly where the input and the room do, so a
 * step past either leaves the allocation, while a write ahead of the room spoils the poison there
 * and shows up as a wrong output. The scratch functions count the live blocks, and the count has
 * to be back at zero after each run.
 */
#include "tests/xz/comparison.h"

#include "tests/xz/reference.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t poison = 0xeb;
constexpr size_t stream_header_size = 12;

void expect(bool condition, const char* complaint) {
    if (!condition) {
        report_difference(complaint);
    }
}

xz_ret run_decoder(xz_buf& buffer) {
    xz_crc32_init();
    xz_dec* const decoder = xz_dec_init(XZ_SINGLE, 0);
    const xz_ret result = xz_dec_run(decoder, &buffer);
    xz_dec_end(decoder);
    expect(scratch.live_blocks == 0, "scratch memory was not released");
    return result;
}

void expect_same_verdict(xz_ret result, verdict judgement, size_t input_size) {
    switch (judgement) {
    case verdict::sound:
        return expect(result == XZ_STREAM_END, "a sound stream was refused");
    case verdict::sound_but_unsupported:
        return expect(result == XZ_OPTIONS_ERROR, "an unsupported stream was not called that");
    case verdict::not_xz:
        return expect(result == XZ_FORMAT_ERROR, "a wrong magic was not called that");
    case verdict::refused:
        // liblzma looks at the magic only once it has a whole header.
        return expect(result == XZ_OPTIONS_ERROR || result == XZ_DATA_ERROR ||
                          result == XZ_BUF_ERROR ||
                          (result == XZ_FORMAT_ERROR && input_size < stream_header_size),
                      "a damaged stream was not called that");
    }
}

} // namespace

// A refusal counts no block. The poison makes it likelier that a read of memory the decoder has
// not set yet leads to a visible difference, where zeros might pass by luck.
void* scratch_alloc(int32_t size) {
    if (scratch.refuses) {
        return nullptr;
    }
    ++scratch.live_blocks;
    return std::memset(operator new(static_cast<size_t>(size)), poison, static_cast<size_t>(size));
}

void scratch_release(void* block) {
    --scratch.live_blocks;
    operator delete(block);
}

xz_ret decode_and_compare(const bytes& input, size_t room, offsets lead) {
    bytes in(lead.in + input.size(), poison);
    std::copy(input.begin(), input.end(), in.data() + lead.in);
    bytes out(lead.out + room, poison);
    xz_buf buffer{in.data(), lead.in, in.size(), out.data(), lead.out, out.size()};
    const xz_ret result = run_decoder(buffer);

    const reference_result reference = reference_decode(input, room);
    expect_same_verdict(result, reference.judgement, input.size());

    // A failed run has to leave both positions where they were: with lead.out = 3, out_pos must
    // still be 3 and the three bytes ahead of it still poison. What lies behind out_pos is cut off
    // and not compared.
    bytes expected(lead.out, poison);
    if (result == XZ_STREAM_END) {
        append(expected, reference.output);
    }
    out.resize(buffer.out_pos);
    expect(out == expected, "the output differs");
    expect(buffer.in_pos == lead.in + (result == XZ_STREAM_END ? reference.consumed : 0),
           "the input position differs");
    return result;
}
