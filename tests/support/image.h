// Boot images, made by the tools and from the code that ship.
#pragma once

#include "tests/support/files.h"
#include "tests/support/process.h"

#include <map>
#include <string>

struct boot_image {
    std::filesystem::path path;
    bytes content;
    std::map<std::string, uint32_t> symbols;

    /// A symbol's offset from the image's first byte.
    uint32_t operator[](const std::string& symbol) const;
};

/// A file of the target build.
std::filesystem::path target_file(std::string_view name);

/// The packer, still without its --kernel and --image.
command_line pack_command();

boot_image pack_kernel(const bytes& kernel, uint32_t bss_size = 0);

/// An image around any bytes at all, where the packer would put a stream and its size word.
boot_image link_payload(const bytes& payload);

/// The demonstration kernel; or that kernel cut or padded to `size`, 1 KiB at the least.
bytes demo_kernel();
bytes demo_kernel(size_t size);
