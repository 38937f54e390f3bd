#include "uefi/features/graphics_mode.h"

#include "uefi/features/pixels.h"
#include "uefi/features/video_option.h"
#include "uefi/support/console.h"
#include "uefi/support/keyboard.h"
#include "uefi/support/pool.h"

#include <algorithm>

namespace {

/// A graphics output, with what it said of its modes before the choice began.
struct mode_set {
    efi::graphics_output_protocol& output;
    uint32_t count;
    uint32_t current;
};

bool query_mode(efi::graphics_output_protocol& output, uint32_t number,
                efi::graphics_mode_info& mode) {
    uint32_t size;
    efi::graphics_mode_info* answer;
    if (failed(output.query_mode(&output, number, &size, &answer))) {
        return false;
    }
    mode = *pool_block(answer);
    return true;
}

/// Whether a mode is a usable alternative to the current one.
bool query_alternative(const mode_set& modes, uint32_t number, efi::graphics_mode_info& mode) {
    return number != modes.current && query_mode(modes.output, number, mode) && is_usable(mode);
}

uint32_t depth_of(const efi::graphics_mode_info& mode) {
    return pixel_depth_of_format(mode.format, mode.masks);
}

uint32_t choose_by_number(const mode_set& modes, uint32_t number) {
    if (number == modes.current) {
        return number;
    }
    efi::graphics_mode_info mode;
    if (number >= modes.count) {
        log_message(LOG_ERROR "Requested mode is invalid\n");
    } else if (!query_mode(modes.output, number, mode)) {
        log_message(LOG_ERROR "Couldn't get mode information\n");
    } else if (!is_usable(mode)) {
        log_message(LOG_ERROR "Invalid PixelFormat\n");
    } else {
        return number;
    }
    return modes.current;
}

bool matches_request(const efi::graphics_mode_info& mode) {
    const graphics_request& request = framebuffer_request;
    return mode.width == request.number_or_width && mode.height == request.height &&
           (request.format == any_pixel_format || request.format == mode.format) &&
           (request.depth == any_depth || request.depth == depth_of(mode));
}

uint32_t choose_by_resolution(const mode_set& modes) {
    if (matches_request(*modes.output.mode->info)) {
        return modes.current;
    }
    for (uint32_t number = 0; number < modes.count; ++number) {
        efi::graphics_mode_info mode;
        if (query_alternative(modes, number, mode) && matches_request(mode)) {
            return number;
        }
    }
    log_message(LOG_ERROR "Couldn't find requested mode\n");
    return modes.current;
}

/// Orders modes by their area, and those of one area by their depth.
uint64_t rank_of(const efi::graphics_mode_info& mode) {
    const uint32_t area = mode.width * mode.height;
    return uint64_t{area} << 32 | depth_of(mode);
}

uint32_t choose_largest(const mode_set& modes) {
    uint32_t best = modes.current;
    uint64_t best_rank = rank_of(*modes.output.mode->info);
    for (uint32_t number = 0; number < modes.count; ++number) {
        efi::graphics_mode_info mode;
        if (!query_alternative(modes, number, mode)) {
            continue;
        }
        if (const uint64_t rank = rank_of(mode); rank > best_rank) {
            best = number;
            best_rank = rank;
        }
    }
    return best;
}

void print_mode(uint32_t number, bool is_current, const efi::graphics_mode_info& mode) {
    static constexpr char labels[][4] = {"rgb", "bgr", "", "blt", "xxx"};
    const uint32_t label = std::min<uint32_t>(static_cast<uint32_t>(mode.format), 4);
    const uint32_t depth = mode.format == efi::pixel_format::bit_mask ? depth_of(mode) : 0;
    log_message("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", number, is_current ? '*' : ' ',
                is_usable(mode) ? ' ' : '-', mode.width, mode.height, labels[label], depth);
}

void list_modes(const mode_set& modes) {
    log_message("Available graphics modes are 0-%u\n", modes.count - 1);
    write_console_text("  * = current mode\n  - = unusable mode\n");
    for (uint32_t number = 0; number < modes.count; ++number) {
        efi::graphics_mode_info mode;
        if (query_mode(modes.output, number, mode)) {
            print_mode(number, number == modes.current, mode);
        }
    }
}

void let_user_read() {
    constexpr uint32_t ten_seconds = 10'000'000;
    write_console_text("\nPress any key to continue (or wait 10 seconds)\n");
    efi::input_key key;
    const status result = wait_for_keystroke(ten_seconds, key);
    if (failed(result) && result != status::timeout) {
        log_message(LOG_ERROR "Unable to read key, continuing in 10 seconds\n");
        ignore(boot_services().stall(ten_seconds));
    }
}

} // namespace

void set_requested_mode(efi::graphics_output_protocol& output) {
    const mode_set modes = {output, output.mode->max_mode, output.mode->number};
    uint32_t chosen = modes.current;
    switch (framebuffer_request.kind) {
    case request_kind::mode_number:
        chosen = choose_by_number(modes, framebuffer_request.number_or_width);
        break;
    case request_kind::resolution:
        chosen = choose_by_resolution(modes);
        break;
    case request_kind::automatic:
        chosen = choose_largest(modes);
        break;
    case request_kind::list:
        list_modes(modes);
        let_user_read();
        break;
    default:
        return;
    }
    if (chosen != output.mode->number && failed(output.set_mode(&output, chosen))) {
        log_message(LOG_ERROR "Failed to set requested mode\n");
    }
}
