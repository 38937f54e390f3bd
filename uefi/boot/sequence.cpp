/*
 * Runs the boot steps in order once the kernel has its place. Only publishing the processor state
 * can stop the boot early; graphics, event log, RAM disk, seed and the reservation table are
 * optional. The last step leaves the firmware and comes back only on failure, after which the
 * frame buffer table is removed.
 */
#include "uefi/boot/sequence.h"

#include "uefi/boot/cpu_state.h"
#include "uefi/boot/leave_firmware.h"
#include "uefi/features/event_log.h"
#include "uefi/features/framebuffer.h"
#include "uefi/features/ramdisk.h"
#include "uefi/features/seed.h"
#include "uefi/support/console.h"
#include "uefi/support/options.h"
#include "uefi/support/pages.h"
#include "uefi/support/tables.h"

#include <algorithm>

namespace {

/// Null when there is no frame buffer.
framebuffer_description* set_up_graphics() {
    const efi::guid& protocol = efi::graphics_output_protocol::id;
    uint32_t size = 0;
    // With no buffer given, buffer_too_small is the good answer: handles exist, and size now holds
    // the bytes needed for them. Any other result means no graphics.
    if (locate_handles(protocol, size, nullptr) != status::buffer_too_small) {
        return nullptr;
    }
    framebuffer_description* const description = create_framebuffer_table();
    if (description != nullptr && failed(select_graphics_mode(*description, protocol, size))) {
        remove_framebuffer_table(description);
        return nullptr;
    }
    return description;
}

/// The RAM disk must lie in the memory that the kernel maps from the start.
uint32_t ramdisk_limit(uint32_t image_address) {
    constexpr uint32_t granule = 4 << 20;
    constexpr uint32_t reach = 512 << 20;
    // An image at 0x80208000 rounds down to 0x80000000 and gives a limit of 0xa0000000. Taking the
    // minimum before adding keeps the sum from passing any_address.
    return std::min(image_address & ~(granule - 1), any_address - reach) + reach;
}

void check_runtime_properties() {
    const auto* const properties = static_cast<const efi::runtime_properties*>(
        find_configuration_table(efi::runtime_properties_table));
    // Without this table nothing is known to be missing, so the option stays as the command line
    // left it.
    if (properties != nullptr &&
        (properties->services_supported & efi::runtime_properties::set_virtual_address_map) == 0) {
        boot_option_flags.novamap = true;
    }
}

void publish_memreserve_table() {
    pool_block<memreserve_entry> entry;
    if (failed(entry.allocate())) {
        log_message(LOG_ERROR "Failed to allocate memreserve entry!\n");
        return;
    }
    *entry = {};
    if (failed(publish_table(memreserve_table, entry))) {
        log_message(LOG_ERROR "Failed to install memreserve config table!\n");
    }
}

} // namespace

status run_boot_sequence(efi::handle handle, const efi::loaded_image_protocol& image,
                         uint32_t image_address, const char* command_line) {
    // Comes first, so that an unsuitable processor is refused before any other work is done.
    if (const status result = publish_cpu_state_table(); failed(result)) {
        return result;
    }

    // The kernel can boot without any of these.
    framebuffer_description* const framebuffer = set_up_graphics();
    collect_tpm_event_log();
    ignore(load_initial_ramdisk(&image, any_address, ramdisk_limit(image_address), nullptr));
    ignore(gather_random_seed());
    // Must come before the last step, which reads novamap to decide whether to reserve the runtime
    // map buffer.
    check_runtime_properties();
    publish_memreserve_table();

    const status result = build_tree_and_leave_firmware(handle, image, image_address, command_line);
    remove_framebuffer_table(framebuffer);
    return result;
}
