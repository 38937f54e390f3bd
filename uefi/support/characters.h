// Character classes, and the small steps that option text is read with.
#pragma once

#include <array>
#include <cstdint>

namespace character_class {
constexpr uint8_t upper_case = 0x01;
constexpr uint8_t lower_case = 0x02;
constexpr uint8_t digit = 0x04;
constexpr uint8_t control = 0x08;
constexpr uint8_t punctuation = 0x10;
constexpr uint8_t white_space = 0x20;
constexpr uint8_t hex_letter = 0x40;
constexpr uint8_t hard_space = 0x80;
} // namespace character_class

/// The classes of each character of ISO 8859-1.
extern const std::array<uint8_t, 256> character_class_table;

inline bool has_class(char character, uint8_t classes) {
    return (character_class_table[static_cast<uint8_t>(character)] & classes) != 0;
}

inline bool is_white_space(char character) {
    return has_class(character, character_class::white_space);
}

inline bool is_digit(char character) {
    return character >= '0' && character <= '9';
}

char* skip_white_space(char* text);

/// If `text` begins with `prefix`, moves it behind that.
bool take_prefix(const char*& text, const char* prefix);

// Lists of items with commas between them

inline bool at_item_end(const char* text) {
    return *text == ',' || *text == '\0';
}

/// Behind the next comma, or the end of the list.
const char* next_item(const char* list);

/// Whether the item that `list` begins with is `word`.
bool item_is(const char* list, const char* word);

bool list_contains_word(const char* list, const char* word);
