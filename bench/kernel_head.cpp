// Stands ahead of each workload, to make a kernel of it that says what its boot took.
#include "bench/board.h"
#include "demo/console.h"
#include "include/layout.h"

namespace {

/// The length of the run of untouched bytes that begins at `from` and goes by `step`.
uint32_t untouched(const uint8_t* from, int step, uint32_t limit) {
    uint32_t count = 0;
    for (; count < limit && *from == UNTOUCHED; from += step) {
        ++count;
    }
    return count;
}

} // namespace

/// Where the benchmark has filled the image's stack and arena, it passes the address between the
/// two as the machine type.
extern "C" [[noreturn]] void program_main(uint32_t ticks, const uint8_t* stack_top,
                                          const uint8_t* kernel, uint32_t size) {
    report("ticks", ticks);
    report("checksum", checksum(kernel, size));
    if (reinterpret_cast<uintptr_t>(stack_top) - JOB_ADDRESS < PROGRAM_STACK_TOP - JOB_ADDRESS) {
        report("stack", STACK_SIZE - untouched(stack_top - STACK_SIZE, 1, STACK_SIZE));
        report("arena", SCRATCH_ARENA_SIZE -
                            untouched(stack_top + SCRATCH_ARENA_SIZE - 1, -1, SCRATCH_ARENA_SIZE));
    }
    print("kernel: done\n");
    power_off();
}
