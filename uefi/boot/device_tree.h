// The device tree that the kernel receives.
#pragma once

#include "include/efi/protocols.h"
#include "include/handover.h"
#include "uefi/support/pages.h"

constexpr uint32_t tree_capacity = 0x200000;

/// What the kernel's tree is made from.
struct source_tree {
    const void* tree = nullptr; // Null for an empty one.
    uint32_t size = 0;
    page_block file; // Empty unless the tree is a "dtb=" file.
};

/// Takes the "dtb=" file if Secure Boot is off, else the firmware's tree, else none.
status choose_source_tree(const efi::loaded_image_protocol& image, const char* command_line,
                          source_tree& source);

/// Builds the packed tree in `tree_capacity` bytes, with placeholders for the memory map.
bool build_tree(void* tree, const source_tree& source, const char* command_line);

/// Overwrites the placeholders, or an earlier map's values. Calls no firmware.
bool point_tree_at_map(void* tree, const memory_map_snapshot& map);
