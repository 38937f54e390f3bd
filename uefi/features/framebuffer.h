// The frame buffer's description for the kernel.
#pragma once

#include "include/handover.h"
#include "uefi/support/firmware.h"

/// Installs `framebuffer_table` with an all-zero record. Returns that, or null.
framebuffer_description* install_framebuffer_table();

inline framebuffer_description* create_framebuffer_table() {
    return install_framebuffer_table();
}

/// Does nothing for null.
void remove_framebuffer_table(framebuffer_description* description);

/// Picks a graphics output, sets the requested mode and describes the mode that it then has.
/// `handles_size` is the room in bytes that the handles with `protocol` need.
status select_graphics_mode(framebuffer_description& description, const efi::guid& protocol,
                            uint32_t handles_size);
