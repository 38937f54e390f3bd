/*
 * Receives control from the firmware, parses the command line, reserves memory for the kernel and
 * passes on to the boot sequence. The command line and the reservation belong to locals of the
 * entry function, so they last as long as the sequence runs and are given back if it returns with
 * a failure.
 */
#include "uefi/boot/entry.h"

#include "uefi/boot/placement.h"
#include "uefi/boot/sequence.h"
#include "uefi/support/command_line.h"
#include "uefi/support/console.h"
#include "uefi/support/options.h"
#include "uefi/support/pool.h"

namespace {

constexpr char default_command_line[] = "";

status take_command_line(const efi::loaded_image_protocol& image, pool_block<char>& line) {
    int32_t size = 0;
    line.reset(load_options_to_command_line(image, size));
    if (line.get() == nullptr) {
        log_message(LOG_ERROR "getting command line via LOADED_IMAGE_PROTOCOL\n");
        return status::out_of_resources;
    }

    // The built-in options are parsed only when the given line is empty. The given line is parsed
    // whenever its size is positive, and not after a failure.
    status result = *line == '\0' ? parse_boot_options(default_command_line) : status::success;
    if (!failed(result) && size > 0) {
        result = parse_boot_options(line.get());
    }
    if (failed(result)) {
        log_message(LOG_ERROR "Failed to parse options\n");
    }
    return result;
}

} // namespace

// "Used" keeps this one name visible when the stub is compiled as a whole program.
[[gnu::used]] status uefi_image_entry(efi::handle handle, efi::system_table* system_table) {
    // Kept in a global because later steps need it: fill_chosen writes its address into the device
    // tree.
    saved_system_table = system_table;
    // Returns without a message, since the console is itself reached through this table.
    if (system_table->header.signature != efi::system_table::signature) {
        return status::invalid_parameter;
    }

    efi::loaded_image_protocol* image;
    if (const status result = handle_protocol(handle, image); failed(result)) {
        log_message(LOG_ERROR "Failed to get loaded image protocol\n");
        return result;
    }
    pool_block<char> command_line;
    if (const status result = take_command_line(*image, command_line); failed(result)) {
        return result;
    }
    log_message(LOG_INFO "Booting Orvex Kernel...\n");

    uint32_t image_address;
    // Owns the kernel's pages from here on, though the sequence is given only the address.
    page_block reservation;
    if (const status result = place_kernel_image(image_address, reservation); failed(result)) {
        log_message(LOG_ERROR "Failed to relocate kernel\n");
        return result;
    }
    return run_boot_sequence(handle, *image, image_address, command_line.get());
}
