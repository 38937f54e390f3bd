// A single-call XZ decoder: the whole stream and the whole output are in memory, and the output
// doubles as the dictionary. It knows the checks None and CRC-32, and LZMA2 with or without the ARM
// branch converter ahead of it. Whatever the bytes, it reads nothing outside its input and writes
// nothing outside its output, and neither needs any alignment.
#pragma once

#include <cstddef>
#include <cstdint>

enum xz_mode : uint32_t {
    XZ_SINGLE, ///< One call decodes one stream.
};

enum xz_ret : uint32_t {
    XZ_OK,                ///< Never returned: a single call ends the stream or fails.
    XZ_STREAM_END,        ///< The stream is decoded and has passed every check.
    XZ_UNSUPPORTED_CHECK, ///< Never returned: an unknown check is an XZ_OPTIONS_ERROR.
    XZ_MEM_ERROR,         ///< Never returned: only xz_dec_init allocates.
    XZ_MEMLIMIT_ERROR,    ///< Never returned: there is no dictionary to limit.
    XZ_FORMAT_ERROR,      ///< The input does not begin with the XZ magic.
    XZ_OPTIONS_ERROR,     ///< An intact header asks for something that this decoder lacks.
    XZ_DATA_ERROR,        ///< The stream is damaged or cut short.
    XZ_BUF_ERROR,         ///< The stream holds more than the output has room for.
};

/// The input is in[in_pos, in_size) and the room for output is out[out_pos, out_size).
struct xz_buf {
    const uint8_t* in;
    size_t in_pos;
    size_t in_size;
    uint8_t* out;
    size_t out_pos;
    size_t out_size;
};

struct xz_dec;

/// Fills the CRC-32 table. Call it before xz_dec_run.
void xz_crc32_init();

/// Returns a decoder, or null if scratch_alloc refuses its one block of about 28 KiB. The limit
/// plays no part, as no dictionary is allocated.
[[nodiscard]] xz_dec* xz_dec_init(xz_mode mode, uint32_t dictionary_limit);

/// Decodes one stream, and ignores whatever follows its footer. On XZ_STREAM_END the positions move
/// behind the stream and behind its output. On failure they stay, and the room holds rubbish.
[[nodiscard]] xz_ret xz_dec_run(xz_dec* decoder, xz_buf* buffer);

/// Releases a decoder that xz_dec_init returned.
void xz_dec_end(xz_dec* decoder);

// The decoder's working memory, which the program that embeds it supplies: blocks are 8-byte
// aligned, and null is a refusal.
void* scratch_alloc(int32_t size);
void scratch_release(void* block);
