#include "uefi/features/framebuffer.h"

#include "uefi/features/graphics_mode.h"
#include "uefi/features/pixels.h"
#include "uefi/support/tables.h"

#include <span>

namespace {

/// The console's output if it has a frame buffer, else the first that has one, else null.
efi::graphics_output_protocol* find_graphics_output(std::span<const efi::handle> handles,
                                                    const efi::guid& protocol) {
    efi::graphics_output_protocol* first = nullptr;
    for (const efi::handle handle : handles) {
        efi::graphics_output_protocol* output;
        if (failed(handle_protocol(handle, output, protocol)) || !is_usable(*output->mode->info)) {
            continue;
        }
        efi::console_out_device* mark;
        if (!failed(handle_protocol(handle, mark))) {
            return output;
        }
        if (first == nullptr) {
            first = output;
        }
    }
    return first;
}

void describe_pixels(framebuffer_description& out, const efi::graphics_mode_info& mode) {
    if (mode.format == efi::pixel_format::bit_mask) {
        out.red = mask_position_and_width(mode.masks.red);
        out.green = mask_position_and_width(mode.masks.green);
        out.blue = mask_position_and_width(mode.masks.blue);
        out.reserved = mask_position_and_width(mode.masks.reserved);
    } else {
        const uint8_t red_position = mode.format == efi::pixel_format::rgb ? 0 : 16;
        out.red = {8, red_position};
        out.green = {8, 8};
        out.blue = {8, static_cast<uint8_t>(16 - red_position)};
        out.reserved = {8, 24};
    }
    out.bits_per_pixel =
        static_cast<uint16_t>(out.red.size + out.green.size + out.blue.size + out.reserved.size);
}

void describe_framebuffer(framebuffer_description& out, const efi::graphics_mode& current) {
    const efi::graphics_mode_info& mode = *current.info;
    out.type = framebuffer_description::uefi_type;
    out.one = 1;
    out.width = static_cast<uint16_t>(mode.width);
    out.height = static_cast<uint16_t>(mode.height);

    describe_pixels(out, mode);
    out.line_length = static_cast<uint16_t>(mode.pixels_per_scan_line * out.bits_per_pixel / 8);
    out.size = uint32_t{out.line_length} * out.height;

    out.base_low = static_cast<uint32_t>(current.framebuffer_base);
    out.base_high = static_cast<uint32_t>(current.framebuffer_base >> 32);
    out.capabilities = framebuffer_description::capability_always |
                       (out.base_high != 0 ? framebuffer_description::capability_64_bit_base : 0);
}

} // namespace

framebuffer_description* install_framebuffer_table() {
    pool_block<framebuffer_description> description;
    if (failed(description.allocate(sizeof *description, efi::memory_type::acpi_reclaim))) {
        return nullptr;
    }
    *description = {};
    return failed(install_table(framebuffer_table, description.get())) ? nullptr
                                                                       : description.release();
}

void remove_framebuffer_table(framebuffer_description* description) {
    if (description != nullptr) {
        withdraw_table(framebuffer_table, description);
    }
}

status select_graphics_mode(framebuffer_description& description, const efi::guid& protocol,
                            uint32_t handles_size) {
    pool_block<efi::handle> handles;
    if (const status result = handles.allocate(handles_size); failed(result)) {
        return result;
    }
    if (const status result = locate_handles(protocol, handles_size, handles.get());
        failed(result)) {
        return result;
    }
    efi::graphics_output_protocol* const output =
        find_graphics_output({handles.get(), handles_size / sizeof(efi::handle)}, protocol);
    if (output == nullptr) {
        return status::not_found;
    }
    set_requested_mode(*output);
    describe_framebuffer(description, *output->mode);
    return status::success;
}
