#include "uefi/support/format.h"

#include "uefi/support/digits.h"
#include "uefi/support/unicode.h"

#include <algorithm>
#include <cstring>

namespace {

/// Counts every byte, and stores those that fit.
struct bounded_output {
    char* buffer;
    uint32_t size;
    uint32_t count;
};

enum class length_modifier {
    none,
    h,
    hh,
    l,
    ll,
};

struct directive {
    bool left_justify;
    bool zero_pad;
    bool plus_sign;
    bool space_sign;
    bool alternate;
    char conversion;
    length_modifier modifier;
    uint32_t width;
    int32_t precision; // Negative when absent.
};

// Output

void put(bounded_output& out, char byte) {
    if (out.count < out.size) {
        out.buffer[out.count] = byte;
    }
    ++out.count;
}

void put_bytes(bounded_output& out, const char* bytes, uint32_t count) {
    while (count-- != 0) {
        put(out, *bytes++);
    }
}

/// Puts as many `filler`s as `length` falls short of `wanted`.
void fill(bounded_output& out, char filler, uint32_t length, uint32_t wanted) {
    for (; length < wanted; ++length) {
        put(out, filler);
    }
}

void put_utf8(bounded_output& out, char32_t code_point) {
    const uint32_t size = utf8_size(code_point);
    if (size == 1) {
        put(out, static_cast<char>(code_point));
    } else if (out.count + size >= out.size) {
        put(out, '\0'); // The text ends here rather than inside the character.
        out.count += size - 1;
    } else {
        uint32_t shift = continuation_bits * (size - 1);
        put(out, static_cast<char>(0xf00 >> size | code_point >> shift));
        while (shift != 0) {
            shift -= continuation_bits;
            put(out, static_cast<char>(0x80 | (code_point >> shift & 0x3f)));
        }
    }
}

/// Puts the spaces that go before a field of `length` bytes.
void open_field(bounded_output& out, const directive& field, uint32_t length) {
    if (!field.left_justify) {
        fill(out, ' ', length, field.width);
    }
}

// Directives

int32_t read_format_number(const char*& cursor, va_list& args) {
    if (*cursor == '*') {
        ++cursor;
        return va_arg(args, int32_t);
    }
    uint32_t value = 0;
    while (*cursor >= '0' && *cursor <= '9') {
        value = value * 10 + static_cast<uint32_t>(*cursor++ - '0');
    }
    return static_cast<int32_t>(value);
}

void read_flags(const char*& cursor, directive& field) {
    for (;; ++cursor) {
        if (*cursor == '-') {
            field.left_justify = true;
        } else if (*cursor == '0') {
            field.zero_pad = true;
        } else if (*cursor == '+') {
            field.plus_sign = true;
        } else if (*cursor == ' ') {
            field.space_sign = true;
        } else if (*cursor == '#') {
            field.alternate = true;
        } else {
            return;
        }
    }
}

length_modifier read_modifier(const char*& cursor) {
    const char letter = *cursor;
    if (letter != 'h' && letter != 'l') {
        return length_modifier::none;
    }
    if (*++cursor != letter) {
        return letter == 'h' ? length_modifier::h : length_modifier::l;
    }
    ++cursor;
    return letter == 'h' ? length_modifier::hh : length_modifier::ll;
}

/// `cursor` starts behind the '%' and ends behind the conversion character.
directive read_directive(const char*& cursor, va_list& args) {
    directive field = {};
    read_flags(cursor, field);

    const int32_t width = read_format_number(cursor, args);
    field.width = static_cast<uint32_t>(width);
    if (width < 0) {
        field.left_justify = true;
        field.width = -field.width;
    }
    field.precision = *cursor == '.' ? read_format_number(++cursor, args) : -1;
    if (field.left_justify || field.precision >= 0) {
        field.zero_pad = false;
    }
    field.modifier = read_modifier(cursor);
    field.conversion = *cursor++;
    return field;
}

// Numbers

/// The argument, widened to 64 bits.
uint64_t read_integer(const directive& field, bool is_signed, va_list& args) {
    if (field.conversion == 'p') {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(va_arg(args, void*)));
    }
    if (field.modifier == length_modifier::ll) {
        return va_arg(args, uint64_t);
    }
    const int unused_bits = field.modifier == length_modifier::hh  ? 24
                            : field.modifier == length_modifier::h ? 16
                                                                   : 0;
    const uint32_t raised = va_arg(args, uint32_t) << unused_bits;
    return is_signed ? static_cast<uint64_t>(static_cast<int32_t>(raised) >> unused_bits)
                     : raised >> unused_bits;
}

/// How many digits a number of `count` digits gets with its leading zeros, the width aside.
uint32_t digits_wanted(const directive& field, uint32_t count, uint32_t base) {
    const uint32_t usual = field.conversion == 'p' ? 8 : 1;
    const uint32_t wanted = field.precision >= 0 ? static_cast<uint32_t>(field.precision) : usual;
    return std::max(wanted, field.alternate && base == 8 ? count + 1 : count);
}

void put_number(bounded_output& out, const directive& field, uint32_t base, va_list& args) {
    const bool is_signed = field.conversion == 'd' || field.conversion == 'i';
    const bool upper_case = field.conversion == 'X';
    uint64_t value = read_integer(field, is_signed, args);

    const char* lead = "";
    if (is_signed && static_cast<int64_t>(value) < 0) {
        lead = "-";
        value = -value;
    } else if (is_signed && (field.plus_sign || field.space_sign)) {
        lead = field.plus_sign ? "+" : " ";
    }

    char area[max_digits];
    const char* const digits = emit_digits(area + max_digits, value, base, upper_case);
    const auto count = static_cast<uint32_t>(area + max_digits - digits);
    const uint32_t wanted = digits_wanted(field, count, base);
    if (field.alternate && base == 16 && wanted != 0) {
        lead = upper_case ? "0X" : "0x";
    }

    const auto lead_length = static_cast<uint32_t>(strlen(lead));
    const uint32_t length = std::max(lead_length + wanted, field.zero_pad ? field.width : 0);
    open_field(out, field, length);
    put_bytes(out, lead, lead_length);
    fill(out, '0', lead_length + count, length);
    put_bytes(out, digits, count);
}

// Text

void put_narrow(bounded_output& out, const directive& field, const char* text, uint32_t length) {
    open_field(out, field, length);
    put_bytes(out, text, length);
}

/// Puts the whole characters within `limit` bytes. The text may end right at the limit without a
/// NUL, so a high surrogate needs room for a pair before its successor is read.
void put_wide(bounded_output& out, const directive& field, const char16_t* text, uint32_t limit) {
    const char16_t* end = text;
    uint32_t length = 0;
    while (length < limit && *end != 0 &&
           length + (is_high_surrogate(*end) ? 4 : utf8_size(*end)) <= limit) {
        length += utf8_size(take_code_point(end));
    }

    open_field(out, field, length);
    while (text != end) {
        put_utf8(out, take_code_point(text));
    }
}

void put_string(bounded_output& out, const directive& field, const void* text) {
    const auto limit = static_cast<uint32_t>(field.precision >= 0 ? field.precision : INT32_MAX);
    if (text == nullptr) {
        put_narrow(out, field, "(null)", limit >= 6 ? 6 : 0);
    } else if (field.modifier == length_modifier::l) {
        put_wide(out, field, static_cast<const char16_t*>(text), limit);
    } else {
        const auto* const narrow = static_cast<const char*>(text);
        put_narrow(out, field, narrow, static_cast<uint32_t>(strnlen(narrow, limit)));
    }
}

void put_character(bounded_output& out, const directive& field, uint32_t value) {
    if (field.modifier == length_modifier::l) {
        const char16_t text[] = {static_cast<char16_t>(value), 0};
        put_wide(out, field, text, INT32_MAX);
    } else {
        const auto byte = static_cast<char>(value);
        put_narrow(out, field, &byte, 1);
    }
}

/// 0 for what is no numeric conversion.
uint32_t base_of(char conversion) {
    switch (conversion) {
    case 'o':
        return 8;
    case 'd':
    case 'i':
    case 'u':
        return 10;
    case 'p':
    case 'x':
    case 'X':
        return 16;
    default:
        return 0;
    }
}

/// Returns false for an unknown conversion.
bool put_directive(bounded_output& out, const directive& field, va_list& args) {
    const uint32_t start = out.count;
    if (field.conversion == 'c') {
        put_character(out, field, va_arg(args, uint32_t));
    } else if (field.conversion == 's') {
        put_string(out, field, va_arg(args, const void*));
    } else if (const uint32_t base = base_of(field.conversion); base != 0) {
        put_number(out, field, base, args);
    } else {
        return false;
    }
    fill(out, ' ', out.count - start, field.width); // Only a left-justified field is still short.
    return true;
}

} // namespace

int32_t format_text_va(char* buffer, uint32_t size, const char* format, va_list args) {
    bounded_output out = {buffer, size, 0};
    va_list rest; // A parameter of this type may have decayed, and so binds to no reference.
    va_copy(rest, args);
    while (*format != '\0') {
        const char byte = *format++;
        if (byte != '%') {
            put(out, byte);
        } else if (*format == '%') {
            put(out, *format++);
        } else if (!put_directive(out, read_directive(format, rest), rest)) {
            break;
        }
    }
    va_end(rest);

    if (size != 0) {
        buffer[std::min(out.count, size - 1)] = '\0';
    }
    return static_cast<int32_t>(out.count);
}

int32_t format_text(char* buffer, uint32_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t length = format_text_va(buffer, size, format, args);
    va_end(args);
    return length;
}
