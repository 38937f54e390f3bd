/*
 * Builds QEMU command lines and picks values out of what the kernel prints on the serial console.
 * A boot runs until the kernel's closing line; the report then holds the console text, which is
 * searched by name.
 */
#include "tests/support/qemu.h"

#include <sstream>
#include <stdexcept>

command_line qemu(const command_line& board) {
    return command_line{
               "qemu-system-arm", "-display",     "none",    "-nic", "none", "-monitor", "none",
               "-no-reboot",      "-semihosting", "-serial", "stdio"} +
           board;
}

// force-raw makes QEMU load the bytes as they are, even if they look like an ELF file.
command_line load_at(uint32_t address, const bytes& content) {
    return {"-device", "loader,force-raw=on,addr=" + hex(address) +
                           ",file=" + write_temporary("memory", content).string()};
}

command_line jump_from(uint32_t loader, uint32_t entry, uint32_t r0, uint32_t r1, uint32_t r2) {
    // The pc reads as 8 bytes ahead, so r3 becomes loader + 8, just behind the two instructions.
    // The load then takes r0, r1, r2 and the entry from the four words there.
    constexpr uint32_t sub_r3_pc_0 = 0xe24f3000;
    constexpr uint32_t ldm_r3_r0_r1_r2_pc = 0xe8938007;
    return load_at(loader, to_bytes({sub_r3_pc_0, ldm_r3_r0_r1_r2_pc, r0, r1, r2, entry})) +
           command_line{"-device", "loader,cpu-num=0,addr=" + hex(loader)};
}

std::vector<std::string> kernel_report::all(const std::string& name) const {
    const std::string prefix = "kernel: " + name + " = ";
    std::vector<std::string> values;
    for (size_t at = console.find(prefix); at != std::string::npos; at = console.find(prefix, at)) {
        at += prefix.size();
        // If the last line lacks its newline, the length is huge and substr() stops at the end of
        // the text.
        values.push_back(console.substr(at, console.find('\n', at) - at));
    }
    return values;
}

std::string kernel_report::text(const std::string& name) const {
    const std::vector<std::string> values = all(name);
    // A value that is reported twice is as wrong as a missing one.
    if (values.size() != 1) {
        throw std::runtime_error("the kernel did not report \"" + name + "\" once:\n" + evidence);
    }
    return values[0];
}

std::vector<uint32_t> kernel_report::numbers(const std::string& name) const {
    return parse_numbers(text(name));
}

kernel_report await_kernel(process& emulator) {
    emulator.wait_for("kernel: done\n");
    return {.console = emulator.output(), .evidence = emulator.transcript()};
}

kernel_report boot_in_qemu(const command_line& board) {
    process emulator(qemu(board));
    return await_kernel(emulator);
}

std::vector<uint32_t> parse_numbers(const std::string& text) {
    std::istringstream words(text);
    std::vector<uint32_t> values;
    // Stops at the first word that is not hexadecimal: "0x10 20" gives 16 and 32, and empty text
    // gives no values.
    for (uint32_t value = 0; words >> std::hex >> value;) {
        values.push_back(value);
    }
    return values;
}

uint32_t checksum(std::span<const uint8_t> data) {
    // This is 32-bit FNV-1a, where the product wraps. The kernel's own sum must use the same
    // constants, as the two are compared.
    uint32_t hash = 0x811c9dc5;
    for (const uint8_t byte : data) {
        hash = (hash ^ byte) * 0x01000193;
    }
    return hash;
}
