/*
 * Builds small device trees with libfdt, places them as the firmware's own, and reads properties
 * back for the tests to compare.
 */
#include "tests/uefi/fake/trees.h"

#include "tests/uefi/fake/firmware.h"

#include <libfdt.h>

namespace fake {

std::string make_tree(const std::string& model, int slack) {
    std::string bytes(static_cast<size_t>(slack) + 512, '\0');
    void* const tree = bytes.data();
    fdt_create_empty_tree(tree, 512);
    fdt_add_mem_rsv(tree, 0x1000, 0x1000);
    fdt_add_mem_rsv(tree, 0x8000, 0x1000);
    fdt_setprop(tree, 0, "model", model.c_str(), static_cast<int>(model.size() + 1));
    fdt_setprop(tree, fdt_add_subnode(tree, 0, "chosen"), "bootargs", "old", 4);
    fdt_pack(tree);
    // Packing cuts the total size to what is used, and the slack is then added back as free room.
    // The string was made 512 bytes plus the slack, so the larger total still lies within it.
    fdt_set_totalsize(tree, fdt_totalsize(tree) + static_cast<uint32_t>(slack));
    bytes.resize(fdt_totalsize(tree));
    return bytes;
}

char* set_firmware_tree(const std::string& tree) {
    char* const placed = pointer_to<char>(current().pages.place(tree));
    current().set_table(efi::device_tree_table, placed);
    return placed;
}

std::optional<std::string> text_property(const void* tree, const char* path, const char* name) {
    int size = 0;
    const auto* const text =
        static_cast<const char*>(fdt_getprop(tree, fdt_path_offset(tree, path), name, &size));
    // A missing node or property comes back as null. The size is tested before the last byte is
    // looked at.
    if (text == nullptr || size == 0 || text[size - 1] != '\0') {
        return std::nullopt;
    }
    return std::string(text, text + size - 1);
}

std::optional<uint64_t> number_property(const void* tree, const char* path, const char* name,
                                        int size) {
    int actual = 0;
    const auto* const bytes =
        static_cast<const uint8_t*>(fdt_getprop(tree, fdt_path_offset(tree, path), name, &actual));
    if (bytes == nullptr || actual != size) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        // The first byte is the highest: 0x12 and 0x34 give 0x1234. Beyond 8 bytes the top ones
        // would be shifted out.
        value = value << 8 | bytes[i];
    }
    return value;
}

} // namespace fake
