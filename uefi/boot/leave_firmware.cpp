/*
 * Makes the last preparations under boot services, ends them and jumps to the kernel's unpacking
 * code. Everything that needs an allocation comes first: the runtime map buffer, the source tree
 * and the new tree. The firmware's exit then calls back with the final memory map, which is
 * written into the buffers already made. After that there is no way back, so failures can be
 * returned only up to the exit.
 */
#include "uefi/boot/leave_firmware.h"

#include "include/entry_points.h"
#include "uefi/boot/cpu_state.h"
#include "uefi/boot/device_tree.h"
#include "uefi/boot/runtime_map.h"
#include "uefi/support/console.h"
#include "uefi/support/exit.h"
#include "uefi/support/options.h"

#include <libfdt.h>

namespace {

// Carries the prepared buffers into the callback through an untyped pointer, and the final map and
// region count back out to hand_over.
struct leave_firmware_context {
    memory_map_snapshot* final_map;
    runtime_map_buffer* runtime_map;
    uint32_t runtime_count;
    void* new_tree;
};

// Uses only memory allocated beforehand and calls no firmware. It can run again with a newer map:
// the count restarts at 0 and the tree's values are overwritten.
status record_final_memory_map(memory_map_snapshot& map, void* untyped_context) {
    auto& context = *static_cast<leave_firmware_context*>(untyped_context);
    context.final_map = &map;
    if (failed(
            assign_runtime_virtual_addresses(map, *context.runtime_map, context.runtime_count)) ||
        !point_tree_at_map(context.new_tree, map)) {
        return status::load_error;
    }
    return status::success;
}

/// No scope ends after this, so whatever is still owned passes to the kernel.
[[noreturn]] void hand_over(const leave_firmware_context& context, uint32_t image_address) {
    // Under "novamap" the buffer was never allocated and the count is 0, so there is nothing to
    // tell the firmware.
    if (!boot_option_flags.novamap) {
        set_virtual_address_map(*context.final_map, *context.runtime_map, context.runtime_count);
    }
    // Sampled after the last firmware call, so it shows the state that the firmware leaves behind.
    record_cpu_state_at_exit();
    uefi_handoff_entry(image_address, context.new_tree, fdt_totalsize(context.new_tree));
}

status try_to_leave_firmware(efi::handle handle, const efi::loaded_image_protocol& image,
                             uint32_t image_address, const char* command_line) {
    runtime_map_buffer runtime_map;
    if (!boot_option_flags.novamap) {
        if (const status result = reserve_runtime_map_buffer(runtime_map); failed(result)) {
            log_message(LOG_ERROR "Unable to retrieve UEFI memory map.\n");
            return result;
        }
    }

    source_tree source;
    if (failed(choose_source_tree(image, command_line, source))) {
        log_message(LOG_ERROR "Failed to load device tree!\n");
        return status::load_error;
    }
    log_message(LOG_INFO "Exiting boot services...\n");

    page_block tree;
    if (failed(tree.allocate_below(tree_capacity, any_address))) {
        log_message(LOG_ERROR "Unable to allocate memory for new device tree.\n");
        return status::load_error;
    }
    if (!build_tree(tree.data(), source, command_line)) {
        log_message(LOG_ERROR "Unable to construct new device tree.\n");
        return status::load_error;
    }

    leave_firmware_context context = {nullptr, &runtime_map, 0, tree.data()};
    if (failed(exit_boot_services_with_map(handle, &context, record_final_memory_map))) {
        log_message(LOG_ERROR "Exit boot services failed.\n");
        return status::load_error;
    }
    // This does not return, so the destructors of the tree, the source and the runtime buffer
    // never run. They would call boot services that have ended.
    hand_over(context, image_address);
}

} // namespace

status build_tree_and_leave_firmware(efi::handle handle, const efi::loaded_image_protocol& image,
                                     uint32_t image_address, const char* command_line) {
    const status result = try_to_leave_firmware(handle, image, image_address, command_line);
    // Reached only on failure, so the message needs no condition.
    log_message(LOG_ERROR "Failed to update FDT and exit boot services\n");
    return result;
}
