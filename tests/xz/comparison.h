// Runs our decoder where the sanitizer sees every step out of bounds, and holds it to liblzma.
#pragma once

#include "lib/xz/xz.h"
#include "tests/support/files.h"

/// The state behind scratch_alloc and scratch_release.
struct fake_scratch {
    bool refuses = false;
    int live_blocks = 0;
};
inline fake_scratch scratch;

/// How many bytes lie ahead of the input and of the room, in their buffers.
struct offsets {
    size_t in = 0;
    size_t out = 0;
};

/// Fails the test or the fuzzer's run. Each of the two programs has its own.
void report_difference(const char* complaint);

/// Returns our decoder's result, and reports a difference unless liblzma bears it out: both take
/// the stream, to the same byte and with the same output, or both refuse it, or it is beyond what
/// we support.
xz_ret decode_and_compare(const bytes& input, size_t room, offsets lead = {});
