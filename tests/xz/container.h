// Wraps LZMA2 chunks, sound or not, in a container that agrees with them.
#pragma once

#include "tests/support/files.h"

struct block_recipe {
    bytes chunks;
    bool converter = false;
    uint8_t dictionary_property = 0; ///< 4 KiB
    bool states_packed_size = false;
    bool states_unpacked_size = false;
    size_t spare_header_words = 0;
};

struct test_stream {
    /// A CRC at `at` over the bytes from `begin` to `end`.
    struct seal {
        size_t begin;
        size_t end;
        size_t at;
    };

    bytes content;
    size_t unpacked_size = 0;

    // Where the parts begin; the first two are those of the last block.
    size_t block_header = 0;
    size_t chunks = 0;
    size_t index = 0;
    size_t footer = 0;
    std::vector<seal> seals;

    /// Makes the CRCs of the headers, the index and the footer fit, so that a change in them has to
    /// be found by other means.
    void reseal();
};

test_stream make_stream(const std::vector<block_recipe>& blocks, bool with_crc = true);
