#include "uefi/support/characters.h"

namespace {

consteval std::array<uint8_t, 256> classify_latin_1() {
    using namespace character_class;
    struct run {
        uint8_t last;
        uint8_t classes;
    };
    constexpr run runs[] = {
        {0x08, control},
        {'\r', control | white_space},
        {0x1f, control},
        {' ', white_space | hard_space},
        {'/', punctuation},
        {'9', digit},
        {'@', punctuation},
        {'F', upper_case | hex_letter},
        {'Z', upper_case},
        {'`', punctuation},
        {'f', lower_case | hex_letter},
        {'z', lower_case},
        {'~', punctuation},
        {0x7f, control},
        {0x9f, 0},
        {0xa0, white_space | hard_space},
        {0xbf, punctuation},
        {0xd6, upper_case},
        {0xd7, punctuation},
        {0xde, upper_case},
        {0xf6, lower_case},
        {0xf7, punctuation},
        {0xff, lower_case},
    };

    std::array<uint8_t, 256> table = {};
    uint32_t character = 0;
    for (const auto& [last, classes] : runs) {
        while (character <= last) {
            table[character++] = classes;
        }
    }
    return table;
}

} // namespace

constinit const std::array<uint8_t, 256> character_class_table = classify_latin_1();

char* skip_white_space(char* text) {
    while (is_white_space(*text)) {
        ++text;
    }
    return text;
}

bool take_prefix(const char*& text, const char* prefix) {
    const char* rest = text;
    while (*prefix != '\0') {
        if (*rest++ != *prefix++) {
            return false;
        }
    }
    text = rest;
    return true;
}

const char* next_item(const char* list) {
    while (!at_item_end(list)) {
        ++list;
    }
    return *list == ',' ? list + 1 : list;
}

bool item_is(const char* list, const char* word) {
    return take_prefix(list, word) && at_item_end(list);
}

bool list_contains_word(const char* list, const char* word) {
    for (; *list != '\0'; list = next_item(list)) {
        if (item_is(list, word)) {
            return true;
        }
    }
    return false;
}
