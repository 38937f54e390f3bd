// Where the fake firmware has files. Each device joins the current machine as it is constructed.
#pragma once

#include "tests/uefi/fake/firmware.h"

namespace fake {

std::string path_node(uint8_t type, uint8_t subtype, const std::string& data = {});

struct file {
    std::string bytes;
    std::optional<uint64_t> claimed_size = {};
    uint32_t read_surplus = 0; // What each read claims beyond the bytes that it delivered.
    uint64_t attribute = 0x20; // "Archive". A folder has 0x10, and its entries for bytes.
};

/// Reads deliver less than was asked for whenever that is more than a few bytes.
struct volume : efi::file_system_protocol {
    /// The volume that the image came from.
    volume();
    /// The one that the text "Disk(<digit>)" leads to.
    explicit volume(char digit);

    std::map<std::u16string, file> files;
};

/// Knows "Disk(<digit>)" and "Disk(<digit>)/<path>", and takes any other text for a bare path.
struct path_converter : efi::device_path_from_text_protocol {
    path_converter();

    /// Stands in for the file-path node.
    std::optional<std::string> forced_node;
};

/// A boot loader's offer of a RAM disk.
struct ramdisk_loader : efi::load_file2_protocol {
    explicit ramdisk_loader(std::string content);

    std::string bytes;
    uint32_t surplus = 0; ///< How much more it claims to have loaded than it has.
};

} // namespace fake
