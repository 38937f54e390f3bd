// Numbers, lists of numbers and sizes in option text.
#pragma once

#include <cstdint>

/// As a base: 16 behind "0x", 8 behind a leading 0, else 10.
constexpr uint32_t detect_base = 0;

/// Takes the digits that `text` begins with, like strtoull, but skips no white space, knows no sign
/// and wraps around. Without digits the value is 0.
uint64_t take_number(const char*& text, uint32_t base);

enum class list_integer {
    none = 0,
    last = 1,
    before_comma = 2, // The comma has been taken.
    before_range = 3, // The hyphen has not.
};

/// Takes one integer of a list. Both `text` and `value` may be null.
list_integer read_list_integer(const char*& text, int32_t* value);

/// Reads a list such as "1-3,5" into the slots from 1 on, and its length into slot 0. A range
/// counts in full even where it runs past the array. With `nints` 0 only slot 0 is written. Returns
/// where the reading stopped.
const char* read_integer_list(const char* text, int32_t nints, int32_t* slots);

/// Reads a size that may end in one of K, M, G, T, P and E, in either case. `end` may be null.
uint64_t read_size_with_suffix(const char* text, const char** end);
