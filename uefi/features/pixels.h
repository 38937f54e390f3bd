// How a graphics mode lays its pixels out.
#pragma once

#include "include/efi/protocols.h"
#include "include/handover.h"

#include <bit>

/// Whether the mode has a linear frame buffer. Formats compare as signed numbers.
inline bool is_usable(const efi::graphics_mode_info& mode) {
    return mode.format <= efi::pixel_format::bit_mask;
}

/// From the lowest set bit to the highest; all zero for an empty mask.
inline color_field mask_position_and_width(uint32_t mask) {
    if (mask == 0) {
        return {};
    }
    const int position = std::countr_zero(mask);
    return {.size = static_cast<uint8_t>(32 - std::countl_zero(mask) - position),
            .position = static_cast<uint8_t>(position)};
}

inline uint32_t pixel_depth_of_format(efi::pixel_format format, const efi::pixel_masks& masks) {
    if (format != efi::pixel_format::bit_mask) {
        return 32;
    }
    return mask_position_and_width(masks.red | masks.green | masks.blue | masks.reserved).size;
}
