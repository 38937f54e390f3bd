// A single-call XZ decoder: the whole stream and the whole output are in memory, and the output
// doubles as the dictionary. It knows the checks None and CRC-32, and LZMA2 with or without the ARM
// branch converter ahead of it.
#pragma once

#include <cstddef>
#include <cstdint>

enum xz_mode : uint32_t {
    XZ_SINGLE,
};

enum xz_ret : uint32_t {
    XZ_OK,
    XZ_STREAM_END,
    XZ_UNSUPPORTED_CHECK,
    XZ_MEM_ERROR,
    XZ_MEMLIMIT_ERROR,
    XZ_FORMAT_ERROR,
    XZ_OPTIONS_ERROR,
    XZ_DATA_ERROR,
    XZ_BUF_ERROR,
};

struct xz_buf {
    const uint8_t* in;
    size_t in_pos;
    size_t in_size;
    uint8_t* out;
    size_t out_pos;
    size_t out_size;
};

struct xz_dec;

void xz_crc32_init();
xz_dec* xz_dec_init(xz_mode mode, uint32_t dictionary_limit);
xz_ret xz_dec_run(xz_dec* decoder, xz_buf* buffer);
void xz_dec_end(xz_dec* decoder);

// The decoder's working memory, which the program that embeds it supplies.
void* scratch_alloc(int32_t size);
void scratch_release(void* block);
