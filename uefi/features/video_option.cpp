#include "uefi/features/video_option.h"

#include "uefi/support/characters.h"
#include "uefi/support/numbers.h"

graphics_request framebuffer_request;

namespace {

bool take_decimal(const char*& text, uint32_t& value) {
    const bool present = is_digit(*text);
    value = static_cast<uint32_t>(take_number(text, 10));
    return present;
}

void parse_mode_number(const char* text) {
    const auto number = static_cast<uint32_t>(take_number(text, detect_base));
    if (at_item_end(text)) {
        framebuffer_request.kind = request_kind::mode_number;
        framebuffer_request.number_or_width = number;
    }
}

void parse_resolution(const char* text) {
    uint32_t width;
    uint32_t height;
    if (!take_decimal(text, width) || *text++ != 'x' || !take_decimal(text, height)) {
        return;
    }

    efi::pixel_format format = any_pixel_format;
    uint32_t depth = any_depth;
    if (*text == '-') {
        ++text;
        if (take_prefix(text, "rgb")) {
            format = efi::pixel_format::rgb;
        } else if (take_prefix(text, "bgr")) {
            format = efi::pixel_format::bgr;
        } else if (!take_decimal(text, depth)) {
            return;
        }
    }
    if (at_item_end(text)) {
        framebuffer_request = {request_kind::resolution, width, height, format,
                               static_cast<uint8_t>(depth)};
    }
}

} // namespace

void parse_framebuffer_option(const char* list) {
    for (; *list != '\0'; list = next_item(list)) {
        if (take_prefix(list, "mode=")) {
            parse_mode_number(list);
        } else if (item_is(list, "auto")) {
            framebuffer_request.kind = request_kind::automatic;
        } else if (item_is(list, "list")) {
            framebuffer_request.kind = request_kind::list;
        } else {
            parse_resolution(list);
        }
    }
}
