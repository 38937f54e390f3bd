// Boots in QEMU, judged by what the demonstration kernel prints.
#pragma once

#include "tests/support/files.h"
#include "tests/support/process.h"

#include <string>
#include <vector>

/// QEMU with semihosting and the serial port on its standard streams, and no other connection.
command_line qemu(const command_line& board);

/// The options that put `content` into memory before the first instruction.
command_line load_at(uint32_t address, const bytes& content);

/// The options for a boot loader, itself at `loader`, that jumps to `entry` with r0 to r2 set.
command_line jump_from(uint32_t loader, uint32_t entry, uint32_t r0, uint32_t r1, uint32_t r2);

/// The kernel's lines of "kernel: name = value".
struct kernel_report {
    std::string console;  ///< All that was printed, by the firmware too.
    std::string evidence; ///< The command and the console, to show with a failure.

    std::vector<std::string> all(const std::string& name) const;

    /// These throw unless exactly one line has that name.
    std::string text(const std::string& name) const;
    std::vector<uint32_t> numbers(const std::string& name) const;
    uint32_t number(const std::string& name) const { return numbers(name).at(0); }
};

/// Throws unless the kernel gets to the end of its report before the deadline.
kernel_report await_kernel(process& emulator);
kernel_report boot_in_qemu(const command_line& board);

std::vector<uint32_t> parse_numbers(const std::string& text);

/// The checksum that the kernel prints.
uint32_t checksum(std::span<const uint8_t> data);
