/*
 * Makes a kernel of a body, packs it and runs it in QEMU in three ways: a boot that moves itself,
 * for the time; a boot in place over pre-filled memory, for the stack and the arena; and a race on
 * the bare stream, for liblzma and the decoder's stages. Each run goes through run_counting, which
 * sets up the same board and throws if the reported checksum is not the kernel's. measure then
 * turns ticks into instructions for each unpacked byte.
 */
#include "bench/measure.h"

#include "bench/board.h"
#include "include/layout.h"
#include "tests/support/image.h"
#include "tests/support/qemu.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace {

bytes make_kernel(const bytes& body) {
    constexpr size_t size_word = 8; // See entry.S.

    bytes kernel = read_file(target_file("bench/kernel_head.bin"));
    append(kernel, body);
    // Has to follow the append, as the size counts the head and the body together.
    std::ranges::copy(to_bytes({static_cast<uint32_t>(kernel.size())}), &kernel[size_word]);
    return kernel;
}

kernel_report run_counting(const command_line& options, const bytes& kernel) {
    // With shift=0 guest time follows the instruction count, so ticks don't depend on how busy the
    // host is; sleep=off keeps the virtual clock from waiting for real time.
    const command_line board{"-M", "virt", "-cpu",    "cortex-a15",
                             "-m", "512",  "-icount", "shift=0,sleep=off"};
    kernel_report report = boot_in_qemu(board + options);
    if (report.number("checksum") != checksum(kernel)) {
        throw std::runtime_error("the unpacked bytes are wrong:\n" + report.evidence);
    }
    return report;
}

/// QEMU's own loader puts the image where the kernel will be, so it has to move.
kernel_report boot_with_move(const boot_image& image, const bytes& kernel) {
    return run_counting({"-kernel", image.path}, kernel);
}

/// Far above the kernel the image stays put, and its stack keeps the traces of the whole boot.
kernel_report boot_in_place(const boot_image& image, const bytes& kernel) {
    constexpr uint32_t device_tree = RAM_START; // QEMU's, when it is given no kernel
    constexpr uint32_t loader = JOB_ADDRESS - 0x1000;

    bytes memory = image.content;
    // Growing the image puts the fill value behind its content, up to the arena's end. What still
    // holds it after the boot was not written.
    memory.resize(image["scratch_arena_end"], UNTOUCHED);
    return run_counting(load_at(JOB_ADDRESS, memory) + jump_from(loader, JOB_ADDRESS, 0,
                                                                 JOB_ADDRESS + image["stack_top"],
                                                                 device_tree),
                        kernel);
}

kernel_report race(const bytes& stream, const bytes& kernel) {
    // Two words and then the stream, in the order of struct job in race.cpp; the two must change
    // together.
    bytes job =
        to_bytes({static_cast<uint32_t>(stream.size()), static_cast<uint32_t>(kernel.size())});
    append(job, stream);
    return run_counting(
        command_line{"-kernel", target_file("bench/race.bin")} + load_at(JOB_ADDRESS, job), kernel);
}

/// decode_lzma calls nothing, so it is the whole of the hot loop.
size_t hot_loop_size() {
    std::istringstream listing(run_program(
        {"arm-none-eabi-nm", "--demangle", "--print-size", target_file("lib/xz/libxz.a")}));
    for (std::string line; std::getline(listing, line);) {
        if (line.find(" T xz::decode_lzma(") != std::string::npos) {
            // With --print-size a line holds address, size, type and name, so the second number is
            // the size.
            return parse_numbers(line).at(1);
        }
    }
    throw std::runtime_error("the decoder has no xz::decode_lzma");
}

} // namespace

measurement measure(const bytes& body) {
    const bytes kernel = make_kernel(body);
    const boot_image image = pack_kernel(kernel);
    // Ends at the size word, which belongs to the payload but not to the XZ stream.
    const bytes stream(&image.content[image["payload_start"]],
                       &image.content[image["unpacked_size_word"]]);

    const kernel_report boot = boot_with_move(image, kernel);
    const kernel_report memory = boot_in_place(image, kernel);
    const kernel_report stages = race(stream, kernel);
    // For a kernel of 4194304 bytes, 5242880 ticks are 83886080 instructions, or 20 a byte.
    const double per_byte = INSTRUCTIONS_PER_TICK / static_cast<double>(kernel.size());
    // The decoder's time includes converting and checking, so the stages timed alone are taken off
    // it to leave the LZMA part.
    return {
        .unpacked_size = kernel.size(),
        .packed_size = stream.size(),
        .boot = per_byte * boot.number("ticks"),
        .liblzma = per_byte * stages.number("liblzma"),
        .lzma = per_byte *
                (stages.number("decoder") - stages.number("converter") - stages.number("crc")),
        .converter = per_byte * stages.number("converter"),
        .crc = per_byte * stages.number("crc"),
        .ahead_of_payload = image["payload_start"],
        .hot_loop = hot_loop_size(),
        .stack = memory.number("stack"),
        .arena = memory.number("arena"),
    };
}
