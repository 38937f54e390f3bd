#include "uefi/support/console.h"

#include "uefi/support/format.h"
#include "uefi/support/unicode.h"

#include <bit>

int32_t console_log_level = default_log_level;

namespace {

constexpr char level_marker = '\001';
constexpr char continuation_level = 'c';
constexpr int32_t no_level = -1;

/// Takes one character from UTF-8 text, or else just the byte that begins none.
char32_t take_utf8(const char*& text) {
    const auto lead = static_cast<uint8_t>(*text++);
    const auto size = static_cast<uint32_t>(std::countl_one(lead));
    if (size < 2 || size > 4) {
        return lead;
    }

    char32_t code_point = lead & (0x7fU >> size);
    const char* next = text;
    for (uint32_t taken = 1; taken < size; ++taken, ++next) {
        if ((*next & 0xc0) != 0x80) {
            return lead;
        }
        code_point = code_point << continuation_bits | (*next & 0x3f);
    }
    if (code_point > last_code_point || is_surrogate(code_point) || utf8_size(code_point) != size) {
        return lead;
    }
    text = next;
    return code_point;
}

} // namespace

status write_console_utf16(const char16_t* text) {
    efi::text_output_protocol* const console = saved_system_table->console_out;
    return console->output_string(console, text);
}

void write_console_text(const char* text) {
    // A piece may run over by one unit, so that no pair of units is split.
    constexpr uint32_t piece_length = 126;
    char16_t piece[130];
    uint32_t length = 0;

    while (*text != '\0') {
        char32_t character = take_utf8(text);
        if (character == '\n') {
            piece[length++] = '\r';
        } else if (character >= first_paired_code_point) {
            character -= first_paired_code_point;
            piece[length++] =
                static_cast<char16_t>(first_high_surrogate + (character >> surrogate_bits));
            character = first_low_surrogate + character % (1 << surrogate_bits);
        }
        piece[length++] = static_cast<char16_t>(character);

        if (length >= piece_length || *text == '\0') {
            piece[length] = 0;
            ignore(write_console_utf16(piece));
            length = 0;
        }
    }
}

int32_t log_message(const char* format, ...) {
    int32_t level = no_level;
    if (format[0] == level_marker) {
        if (format[1] >= '0' && format[1] <= '7') {
            level = format[1] - '0';
        }
        if (level != no_level || format[1] == continuation_level) {
            format += 2;
        }
    }
    if (level >= console_log_level) {
        return 0;
    }
    if (level != no_level) {
        write_console_text("EFI stub: ");
    }

    char text[256];
    va_list args;
    va_start(args, format);
    const int32_t length = format_text_va(text, sizeof text, format, args);
    va_end(args);

    write_console_text(text);
    if (static_cast<uint32_t>(length) >= sizeof text) {
        write_console_text("[Message truncated]\n");
        return -1;
    }
    return length;
}
