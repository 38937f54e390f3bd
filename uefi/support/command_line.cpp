#include "uefi/support/command_line.h"

#include "uefi/features/measurement.h"
#include "uefi/support/characters.h"
#include "uefi/support/console.h"
#include "uefi/support/format.h"
#include "uefi/support/pool.h"
#include "uefi/support/unicode.h"

namespace {

/// How many bytes the command line gets. One that is too long loses whole parameters.
uint32_t command_line_length(const char16_t* text, const char16_t* end) {
    uint32_t length = 0;
    uint32_t safe_length = 0;
    bool quoted = false;
    while (text != end && *text != 0 && *text != '\n') {
        if (text + 1 == end && is_high_surrogate(*text)) {
            break;
        }
        const char32_t character = take_code_point(text);
        if (character == '"') {
            quoted = !quoted;
        } else if (!quoted && character < 0x80 && is_white_space(static_cast<char>(character))) {
            safe_length = length;
        }

        length += utf8_size(character);
        if (length > max_command_line) {
            log_message(LOG_ERROR "Command line is too long: truncated to %d bytes\n", safe_length);
            return safe_length;
        }
    }
    return length;
}

} // namespace

char* load_options_to_command_line(const efi::loaded_image_protocol& image, int32_t& size) {
    const char16_t* const options = image.load_options;
    uint32_t length = 0;
    if (options != nullptr && image.load_options_size != 0) {
        ignore(measure_tagged_data(options, image.load_options_size, measured_event::load_options));
        length = command_line_length(options, options + image.load_options_size / sizeof *options);
    }

    pool_block<char> line;
    if (failed(line.allocate(length + 1))) {
        return nullptr;
    }
    format_text(line.get(), length + 1, "%.*ls", length, options);
    size = static_cast<int32_t>(length + 1);
    return line.release();
}
