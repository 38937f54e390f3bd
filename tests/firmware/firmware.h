// Real UEFI firmware in QEMU, and what must hold after any boot through it.
#pragma once

#include "tests/support/image.h"
#include "tests/support/qemu.h"

#include <map>

using file_set = std::map<std::string, bytes>;

/// The demonstration kernel, packed.
const boot_image& demo_image();

command_line virt_board(uint32_t mode);

/// With a fresh variable store, which lasts from one use of these options to the next.
command_line edk2();
command_line u_boot(uint32_t mode);

/// A FAT disk that holds these files.
command_line disk(const file_set& files);

/// EDK II's device path of the volume on the first such disk.
inline const std::string first_disk_path =
    "PciRoot(0x0)/Pci(0x1,0x0)/HD(1,MBR,0xBE1AFDFA,0x3F,0xFBFC1)";

/// The options that have EDK II start the demonstration image without a disk.
command_line direct_boot(const std::string& load_options);

/// Waits for EDK II's shell and types the commands, on the first disk.
void type_into_shell(process& emulator, const std::vector<std::string>& commands);

/// ASCII text as UTF-16, with its terminator.
bytes to_utf16(const std::string& text);

/// A tree that tells itself apart by its model.
bytes tree_of_model(const std::string& model);

struct memory_region {
    uint32_t type;
    uint32_t start;
    uint32_t pages;
    bool is_runtime;
    uint32_t virtual_start;
};
std::vector<memory_region> memory_regions(const kernel_report& report);

/// Whether [start, start + size) lies in one region of that type in the final map.
bool lies_in(const kernel_report& report, uint32_t type, uint32_t start, size_t size);
constexpr uint32_t loader_data = 2;
constexpr uint32_t acpi_reclaim = 9;

/// The registers, /chosen, the memory map, and the tables that every boot installs.
void expect_sound_handover(const kernel_report& report, uint32_t mode);
