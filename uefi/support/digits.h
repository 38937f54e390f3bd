// The digits of a 64-bit number, without division: not every processor has an instruction for it.
#pragma once

#include <cstdint>

/// The most that a number has, in octal.
constexpr uint32_t max_digits = 22;

/// Writes the digits in base 8, 10 or 16 just before `end`, and returns where they begin. Zero has
/// no digits.
char* emit_digits(char* end, uint64_t value, uint32_t base, bool upper_case);
