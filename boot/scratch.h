// The scratch arena, behind the decoder's scratch_alloc and scratch_release: a bump allocator that
// starts afresh when its last block is released. Once a request has not fitted, none does until
// then.
#pragma once

#include "lib/xz/xz.h"

#include <cstdint>

struct scratch_state {
    uintptr_t arena_end;
    uintptr_t arena_start;
    int32_t live_count;
    uintptr_t scratch_pointer; ///< Where the next block may begin; 0 before the first.
};

[[gnu::visibility("default")]] extern scratch_state unpack_globals;
