// What the conversions between UTF-8 and UTF-16 share.
#pragma once

#include <cstdint>

constexpr char32_t first_high_surrogate = 0xd800;
constexpr char32_t first_low_surrogate = 0xdc00;
constexpr char32_t first_paired_code_point = 0x10000;
constexpr char32_t last_code_point = 0x10ffff;
constexpr char32_t replacement_character = 0xfffd;
constexpr uint32_t surrogate_bits = 10;
constexpr uint32_t continuation_bits = 6;

constexpr bool is_high_surrogate(char32_t value) {
    return value >> surrogate_bits == first_high_surrogate >> surrogate_bits;
}

constexpr bool is_low_surrogate(char32_t value) {
    return value >> surrogate_bits == first_low_surrogate >> surrogate_bits;
}

constexpr bool is_surrogate(char32_t value) {
    return is_high_surrogate(value) || is_low_surrogate(value);
}

constexpr uint32_t utf8_size(char32_t code_point) {
    if (code_point < 0x800) {
        return code_point < 0x80 ? 1 : 2;
    }
    return code_point < first_paired_code_point ? 3 : 4;
}

/// Takes one character from UTF-16 text; a lone surrogate becomes U+FFFD. The unit behind a high
/// surrogate must be readable.
constexpr char32_t take_code_point(const char16_t*& text) {
    const char32_t unit = *text++;
    if (is_high_surrogate(unit) && is_low_surrogate(*text)) {
        return first_paired_code_point + ((unit - first_high_surrogate) << surrogate_bits) +
               (*text++ - first_low_surrogate);
    }
    return is_surrogate(unit) ? replacement_character : unit;
}
