// The graphics mode that "video=efifb:" asks for.
#pragma once

#include "include/efi/protocols.h"

enum class request_kind : uint32_t {
    none,
    mode_number,
    resolution,
    automatic,
    list,
};

constexpr auto any_pixel_format = efi::pixel_format{-1};
constexpr uint8_t any_depth = 0;

struct graphics_request {
    request_kind kind;
    uint32_t number_or_width;
    uint32_t height;
    efi::pixel_format format;
    uint8_t depth;
};

extern graphics_request framebuffer_request;

/// Reads a list of "mode=N", "WxH[-rgb|-bgr|-DEPTH]", "auto" and "list". The last of them counts;
/// other items are skipped.
void parse_framebuffer_option(const char* list);
