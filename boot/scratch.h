// The scratch arena, from which the decoder takes its memory: a bump allocator that starts afresh
// when its last block is released.
#pragma once

#include <cstdint>

struct scratch_state {
    uintptr_t arena_end;
    uintptr_t arena_start;
    int32_t live_count;
    uintptr_t scratch_pointer; ///< Where the next block may begin; 0 before the first.
};

[[gnu::visibility("default")]] extern scratch_state unpack_globals;

/// Returns a block aligned to 8 bytes, or null. After one request has not fitted, none does until
/// the arena starts afresh.
void* scratch_alloc(int32_t size);

void scratch_release(void* block);
