#pragma once

#include "tests/support/files.h"

/// What one kernel costs. Instructions are counted by QEMU, and given for each unpacked byte.
struct measurement {
    size_t unpacked_size;
    size_t packed_size;

    double boot;    ///< From reset to the kernel's first instruction, with the self-move.
    double liblzma; ///< One call, on the same stream.

    // Parts of the boot
    double lzma; ///< With the stored chunks and the container.
    double converter;
    double crc;

    // In bytes
    size_t ahead_of_payload;
    size_t hot_loop;
    size_t stack;
    size_t arena;
};

/// Packs a kernel with this body and boots it. Throws unless every run unpacks the right bytes.
measurement measure(const bytes& body);
