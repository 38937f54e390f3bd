#include "uefi/support/numbers.h"

#include "uefi/support/characters.h"

#include <algorithm>

namespace {

/// Good for comparing with a lower-case letter.
char fold_case(char character) {
    return static_cast<char>(character | 0x20);
}

/// 16 for what is a digit in no base.
uint32_t digit_value(char character) {
    if (is_digit(character)) {
        return static_cast<uint32_t>(character - '0');
    }
    return has_class(character, character_class::hex_letter)
               ? static_cast<uint32_t>(fold_case(character) - 'a' + 10)
               : 16;
}

uint32_t take_base(const char*& text) {
    if (text[0] != '0') {
        return 10;
    }
    if (fold_case(text[1]) != 'x' || digit_value(text[2]) >= 16) {
        return 8;
    }
    text += 2;
    return 16;
}

/// Takes an integer with an optional minus sign, and tells whether it had digits.
bool take_integer(const char*& text, int32_t& value) {
    const bool negative = take_prefix(text, "-");
    const char* const digits = text;
    const uint64_t magnitude = take_number(text, detect_base);
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return text != digits;
}

int32_t advance_index(int32_t index, int64_t count) {
    return static_cast<int32_t>(std::min<int64_t>(index + count, INT32_MAX));
}

} // namespace

uint64_t take_number(const char*& text, uint32_t base) {
    if (base == detect_base) {
        base = take_base(text);
    }
    uint64_t value = 0;
    for (uint32_t digit; (digit = digit_value(*text)) < base; ++text) {
        value = value * base + digit;
    }
    return value;
}

list_integer read_list_integer(const char*& text, int32_t* value) {
    if (text == nullptr || *text == '\0') {
        return list_integer::none;
    }
    int32_t unwanted;
    if (!take_integer(text, value != nullptr ? *value : unwanted)) {
        return list_integer::none;
    }
    if (take_prefix(text, ",")) {
        return list_integer::before_comma;
    }
    return *text == '-' ? list_integer::before_range : list_integer::last;
}

const char* read_integer_list(const char* text, int32_t nints, int32_t* slots) {
    const bool counting = nints == 0;
    int32_t index = 1;
    for (auto found = list_integer::before_comma;
         found != list_integer::last && (counting || index < nints);) {
        int32_t* const slot = counting ? slots : slots + index;
        found = read_list_integer(text, slot);
        if (found == list_integer::none) {
            break;
        }

        int64_t count = 1;
        if (found == list_integer::before_range) {
            // The range's last value stays in the text, to be read as the next integer.
            const char* ahead = ++text;
            int32_t last;
            take_integer(ahead, last);
            count = int64_t{last} - *slot;
            if (count < 0) {
                break;
            }
            for (int32_t i = 1; i < count && i < nints - index; ++i) {
                slot[i] = *slot + i;
            }
        }
        index = advance_index(index, count);
    }
    slots[0] = index - 1;
    return text;
}

uint64_t read_size_with_suffix(const char* text, const char** end) {
    uint64_t size = take_number(text, detect_base);
    uint32_t shift = 0;
    for (const char unit : {'k', 'm', 'g', 't', 'p', 'e'}) {
        shift += 10;
        if (fold_case(*text) == unit) {
            size <<= shift;
            ++text;
            break;
        }
    }
    if (end != nullptr) {
        *end = text;
    }
    return size;
}
