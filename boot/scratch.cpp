/*
 * Hands out blocks by moving one pointer up through the arena whose bounds unpack_kernel sets, and
 * counts the live ones to know when to move it back.
 */
#include "boot/scratch.h"

scratch_state unpack_globals;

void* scratch_alloc(int32_t size) {
    if (size < 0) {
        return nullptr;
    }
    scratch_state& arena = unpack_globals;
    const uintptr_t start = arena.scratch_pointer != 0 ? arena.scratch_pointer : arena.arena_start;
    // Unsigned negation gives the distance to the next multiple of 8: 5 for a start of 0x1003.
    const uintptr_t padding = -start % 8;
    // Compared with >= below, so a request that would fill the arena exactly is refused.
    const uintptr_t needed = padding + static_cast<uintptr_t>(size);

    // Sizes are compared, not addresses, which could wrap.
    if (needed >= arena.arena_end - start) {
        arena.scratch_pointer = arena.arena_end;
        return nullptr;
    }
    arena.scratch_pointer = start + needed;
    ++arena.live_count;
    return reinterpret_cast<void*>(start + padding);
}

void scratch_release(void* /*block*/) {
    scratch_state& arena = unpack_globals;
    if (--arena.live_count == 0) {
        arena.scratch_pointer = arena.arena_start;
    }
}
