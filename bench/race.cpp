// Times liblzma on a stream, and then our decoder and its stages, on the bare core.
#include "bench/board.h"
#include "demo/console.h"
#include "lib/xz/branch_converter.h"
#include "lib/xz/crc32.h"
#include "lib/xz/xz.h"

extern "C" {

// As in <lzma.h>, which the target has only once the benchmark has fetched it.
int lzma_stream_buffer_decode(uint64_t* memory_limit, uint32_t flags, const void* allocator,
                              const uint8_t* in, size_t* in_pos, size_t in_size, uint8_t* out,
                              size_t* out_pos, size_t out_size);

// What liblzma needs of a system. The heap is fresh RAM, which is zero.
void* malloc(size_t size) {
    static uintptr_t next = HEAP_ADDRESS;
    void* const block = reinterpret_cast<void*>(next);
    next += (size + 7) / 8 * 8;
    return block;
}

void* calloc(size_t count, size_t size) {
    return malloc(count * size);
}

void free(void* /*block*/) {}

uintptr_t __stack_chk_guard; // NOLINT(bugprone-reserved-identifier)

void __stack_chk_fail() { // NOLINT(bugprone-reserved-identifier)
    power_off();
}
}

void* scratch_alloc(int32_t size) {
    return malloc(static_cast<size_t>(size));
}

void scratch_release(void* /*block*/) {}

namespace {

struct job {
    uint32_t stream_size;
    uint32_t unpacked_size;
};

uint32_t ticks() {
    uint64_t count = 0;
    asm volatile("mrrc p15, 1, %Q0, %R0, c14" : "=r"(count) : : "memory"); // CNTVCT
    return static_cast<uint32_t>(count);
}

void report_ticks(const char* name, auto work) {
    const uint32_t start = ticks();
    work();
    report(name, ticks() - start);
}

} // namespace

extern "C" [[noreturn]] void program_main() {
    const job& sizes = *reinterpret_cast<const job*>(JOB_ADDRESS);
    const auto* const stream = reinterpret_cast<const uint8_t*>(JOB_ADDRESS + sizeof(job));
    auto* const out = reinterpret_cast<uint8_t*>(OUTPUT_ADDRESS);
    const xz_buf whole{stream, 0, sizes.stream_size, out, 0, sizes.unpacked_size};

    xz_buf buffer = whole;
    uint64_t no_limit = UINT64_MAX;
    bool failed = false;
    report_ticks("liblzma", [&] {
        failed =
            lzma_stream_buffer_decode(&no_limit, 0, nullptr, buffer.in, &buffer.in_pos,
                                      buffer.in_size, out, &buffer.out_pos, buffer.out_size) != 0;
    });
    report("checksum", checksum(out, buffer.out_pos));

    buffer = whole;
    xz_crc32_init();
    xz_dec* const decoder = xz_dec_init(XZ_SINGLE, 0);
    report_ticks("decoder", [&] { failed |= xz_dec_run(decoder, &buffer) != XZ_STREAM_END; });

    // A second pass costs what the first did: the converter leaves every BL a BL.
    report_ticks("crc", [&] { xz::crc32(out, buffer.out_pos); });
    report_ticks("converter", [&] { xz::restore_arm_branches(out, buffer.out_pos); });

    print(failed ? "a decoder refused the stream\n" : "kernel: done\n");
    power_off();
}
