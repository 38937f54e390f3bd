// A bounded printf for the conversions c, d, i, o, p, s, u, x and X, with the usual flags, width,
// precision and the modifiers hh, h, l and ll. An `l` means 32 bits for a number and UTF-16 for
// text, which comes out as UTF-8. Any other conversion ends the output.
#pragma once

#include <cstdarg>
#include <cstdint>

/// Stores at most `size` bytes, the NUL included, and never part of a converted character. Returns
/// the length that the whole output has.
int32_t format_text(char* buffer, uint32_t size, const char* format, ...);
int32_t format_text_va(char* buffer, uint32_t size, const char* format, va_list args);
