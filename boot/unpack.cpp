/*
 * Decodes the payload behind the start code into its destination and turns a failure into a
 * message. unpack_kernel sets the arena's bounds first, because the decoder's memory comes from
 * there. The result then passes from decode through failure_message to on_error, which in a boot
 * is halt_with_message and doesn't return.
 */
#include "boot/unpack.h"

#include "boot/halt.h"
#include "boot/scratch.h"
#include "lib/xz/xz.h"

#include <cstring>

// From the linker script. The end lies behind unpacked_size_word.
extern "C" [[gnu::visibility("default")]] const uint8_t payload_start[];
extern "C" [[gnu::visibility("default")]] const uint8_t payload_end[];

namespace {

xz_ret decode(const uint8_t* input, uint32_t input_size, uint8_t* output) {
    xz_crc32_init();
    xz_dec* const decoder = xz_dec_init(XZ_SINGLE, 0);
    if (decoder == nullptr) {
        return XZ_MEM_ERROR;
    }
    uint32_t unpacked_size;
    // Copied bytewise, as the word need not be aligned behind the stream. The input must be at
    // least these four bytes long.
    std::memcpy(&unpacked_size, input + input_size - sizeof unpacked_size, sizeof unpacked_size);

    xz_buf buffer{.in = input,
                  .in_pos = 0,
                  .in_size = input_size,
                  .out = output,
                  .out_pos = 0,
                  .out_size = unpacked_size};
    // XZ_SINGLE means one call for everything, so the buffer has to hold the whole input and room
    // for the whole output.
    const xz_ret result = xz_dec_run(decoder, &buffer);
    // Reached on failure as well, so that the decoder is given back either way.
    xz_dec_end(decoder);
    return result;
}

const char* failure_message(xz_ret result) {
    switch (result) {
    case XZ_MEM_ERROR:
        return "XZ decompressor ran out of memory";
    case XZ_FORMAT_ERROR:
        return "Input is not in the XZ format (wrong magic bytes)";
    case XZ_OPTIONS_ERROR:
        return "Input was encoded with settings that are not supported by this XZ decoder";
    case XZ_DATA_ERROR:
    // The call had all of the input and the stated output size, so a shortage of either means that
    // the stream and its size word don't agree.
    case XZ_BUF_ERROR:
        return "XZ-compressed data is corrupt";
    default:
        return "Bug in the XZ decompressor";
    }
}

} // namespace

int unpack_xz_buffer(const uint8_t* input, uint32_t input_size, uint8_t* output,
                     void (*on_error)(const char* message)) {
    const xz_ret result = decode(input, input_size, output);
    if (result == XZ_STREAM_END) {
        return 0;
    }
    on_error(failure_message(result));
    return -1;
}

int unpack_kernel(uint8_t* destination, uintptr_t arena_start, uintptr_t arena_end,
                  uint32_t /*machine_type*/) {
    // Only the bounds are set here. The other fields count on being zero at the start, which
    // scratch_alloc takes as "begin at arena_start".
    unpack_globals.arena_start = arena_start;
    unpack_globals.arena_end = arena_end;

    print_text("Uncompressing Orvex...");
    const auto payload_size = static_cast<uint32_t>(payload_end - payload_start);
    if (unpack_xz_buffer(payload_start, payload_size, destination, halt_with_message) != 0) {
        // Comes into play only with an on_error that returns.
        halt_with_message("decompressor returned an error");
    }
    print_text(" done, booting the kernel.\n");
    return 0;
}
