/*
 * Chooses a source tree, copies it into a larger buffer and edits the copy into the tree for the
 * kernel. The work is split around the end of boot services. build_tree adds every property while
 * the tree can still grow, with all-ones values for the memory map. point_tree_at_map later
 * overwrites those values in place, once the final map is known.
 */
#include "uefi/boot/device_tree.h"

#include "uefi/features/secure_boot.h"
#include "uefi/support/console.h"
#include "uefi/support/option_files.h"
#include "uefi/support/tables.h"

#include <cstring>
#include <libfdt.h>

namespace {

/// A failure leaves `size` alone.
const void* find_firmware_device_tree(uint32_t& size) {
    const void* const tree = find_configuration_table(efi::device_tree_table);
    if (tree == nullptr) {
        return nullptr;
    }
    // The size is read from the header, so the header is checked first. A bad tree counts as no
    // tree and does not stop the boot.
    if (fdt_check_header(tree) != 0) {
        log_message(LOG_ERROR "Invalid header detected on UEFI supplied FDT, ignoring ...\n");
        return nullptr;
    }
    size = fdt_totalsize(tree);
    return tree;
}

/// No signature covers such a file, so under Secure Boot it must not be used.
status load_tree_file(const efi::loaded_image_protocol& image, const char* command_line,
                      page_block& file) {
    // Any state but a definite "disabled" refuses the file. The option is searched for only to log
    // that it is ignored, and not_ready makes choose_source_tree go on to the firmware's tree.
    if (query_secure_boot_state() != secure_boot_state::disabled) {
        if (strstr(command_line, "dtb=") != nullptr) {
            log_message(LOG_ERROR "Ignoring DTB from command line.\n");
        }
        return status::not_ready;
    }
    static constexpr char16_t option[] = u"dtb=";
    // The length is in bytes without the terminator: 10 - 2 = 8 for four 16-bit characters.
    return load_option_files(image, option, sizeof option - sizeof *option, any_address,
                             any_address, &file.address, &file.size);
}

bool copy_source_tree(void* tree, const source_tree& source) {
    if (fdt_check_header(source.tree) != 0) {
        log_message(LOG_ERROR "Device Tree header not valid!\n");
        return false;
    }
    // A size of 0 means that the size is unknown and skips this check. A loaded file could be
    // shorter than its header claims, and the copy would then read past its end.
    if (source.size != 0 && source.size < fdt_totalsize(source.tree)) {
        log_message(LOG_ERROR "Truncated device tree! foo!\n");
        return false;
    }
    // The copy's total size becomes tree_capacity, which leaves the free space that the later
    // edits use up.
    return fdt_open_into(source.tree, tree, tree_capacity) == 0;
}

bool create_empty_tree(void* tree) {
    if (fdt_create_empty_tree(tree, tree_capacity) != 0) {
        return false;
    }
    const int root = fdt_path_offset(tree, "/");
    // Two cells each make addresses and sizes 64 bits wide. Cells are big-endian, hence the
    // conversion.
    const fdt32_t two = cpu_to_fdt32(2);
    fdt_setprop(tree, root, "#address-cells", &two, sizeof two);
    fdt_setprop(tree, root, "#size-cells", &two, sizeof two);
    return true;
}

/// The UEFI memory map alone tells the kernel what is reserved.
void remove_reservations(void* tree) {
    // Deleting from the end keeps the remaining indexes valid: three entries go as 2, 1, 0.
    for (int left = fdt_num_mem_rsv(tree); left > 0; --left) {
        fdt_del_mem_rsv(tree, left - 1);
    }
}

/// The /chosen node, with one of libfdt's two ways to write a property.
struct chosen_node {
    void* tree;
    int offset;
    // fdt_setprop creates or resizes a property. fdt_setprop_inplace moves nothing, and fails
    // unless the property exists with exactly this length.
    int (*write)(void* tree, int node, const char* name, const void* value, int size);
};

bool set_cell(const chosen_node& chosen, const char* name, uint32_t value) {
    const fdt32_t cell = cpu_to_fdt32(value);
    return chosen.write(chosen.tree, chosen.offset, name, &cell, sizeof cell) == 0;
}

bool set_address(const chosen_node& chosen, const char* name, uint64_t value) {
    const fdt64_t cells = cpu_to_fdt64(value);
    return chosen.write(chosen.tree, chosen.offset, name, &cells, sizeof cells) == 0;
}

// Both passes write the map through this function, so names and lengths agree, as the in-place
// pass requires.
bool set_map_properties(const chosen_node& chosen, uint64_t start, uint32_t size,
                        uint32_t descriptor_size, uint32_t descriptor_version) {
    return set_address(chosen, map_start_property, start) &&
           set_cell(chosen, map_size_property, size) &&
           set_cell(chosen, descriptor_size_property, descriptor_size) &&
           set_cell(chosen, descriptor_version_property, descriptor_version);
}

bool fill_chosen(void* tree, const char* command_line) {
    int offset = fdt_subnode_offset(tree, 0, "chosen");
    if (offset < 0) {
        offset = fdt_add_subnode(tree, 0, "chosen");
    }
    if (offset < 0) {
        return false;
    }
    // The stored length includes the terminator. An empty command line leaves any bootargs of the
    // source tree as they are.
    if (*command_line != '\0' && fdt_setprop(tree, offset, "bootargs", command_line,
                                             static_cast<int>(strlen(command_line) + 1)) != 0) {
        return false;
    }
    const chosen_node chosen = {tree, offset, fdt_setprop};
    // The all-ones values only reserve room of the right length until point_tree_at_map fills in
    // the real ones.
    return set_address(chosen, system_table_property, address_of(saved_system_table)) &&
           set_map_properties(chosen, UINT64_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX);
}

} // namespace

status choose_source_tree(const efi::loaded_image_protocol& image, const char* command_line,
                          source_tree& source) {
    const status result = load_tree_file(image, command_line, source.file);
    if (!failed(result)) {
        source.tree = source.file.data();
        source.size = source.file.size;
        log_message(LOG_INFO "Using DTB from command line\n");
        return status::success;
    }
    // Only not_ready falls through to the firmware's tree. Any other failure to load the file ends
    // the boot attempt rather than using a different tree unasked.
    if (result != status::not_ready) {
        return result;
    }
    source.tree = find_firmware_device_tree(source.size);
    log_message(source.tree != nullptr ? LOG_INFO "Using DTB from configuration table\n"
                                       : LOG_INFO "Generating empty DTB\n");
    return status::success;
}

bool build_tree(void* tree, const source_tree& source, const char* command_line) {
    if (!(source.tree != nullptr ? copy_source_tree(tree, source) : create_empty_tree(tree))) {
        return false;
    }
    remove_reservations(tree);
    if (!fill_chosen(tree, command_line)) {
        return false;
    }
    // Packing drops the free space and shrinks the total size, which hand_over later passes on.
    // From here on, properties can only be overwritten at their present length.
    fdt_pack(tree);
    return true;
}

bool point_tree_at_map(void* tree, const memory_map_snapshot& map) {
    const chosen_node chosen = {tree, fdt_path_offset(tree, "/chosen"), fdt_setprop_inplace};
    return chosen.offset >= 0 &&
           set_map_properties(chosen, address_of(map.descriptors), map.map_size,
                              map.descriptor_size, map.descriptor_version);
}
