#include "uefi/support/digits.h"

namespace {

/// `value` is below 10000, where the reciprocal is exact.
void emit_four_digits(char* end, uint32_t value) {
    for (const char* const begin = end - 4; end != begin;) {
        const uint32_t tenth = value * 0xccd >> 15;
        *--end = static_cast<char>('0' + value - 10 * tenth);
        value = tenth;
    }
}

/// Returns `value` / 10000. The reciprocal is exact below 1,125,520,956.
uint32_t emit_low_four_digits(char* end, uint32_t value) {
    const auto quotient = static_cast<uint32_t>(uint64_t{value} * 0x346dc5d7 >> 43);
    emit_four_digits(end, value - 10000 * quotient);
    return quotient;
}

/// A long multiplication of the 16-bit limbs by their weights, written in base 10000:
/// 2^16 = 6'5536, 2^32 = 42'9496'7296 and 2^48 = 281'4749'7671'0656.
char* emit_decimal(char* end, uint64_t value) {
    const uint32_t d0 = static_cast<uint16_t>(value);
    const uint32_t d1 = static_cast<uint16_t>(value >> 16);
    const uint32_t d2 = static_cast<uint16_t>(value >> 32);
    const uint32_t d3 = static_cast<uint16_t>(value >> 48);

    uint32_t carry = emit_low_four_digits(end, d0 + 5536 * d1 + 7296 * d2 + 656 * d3);
    carry = emit_low_four_digits(end - 4, carry + 6 * d1 + 9496 * d2 + 7671 * d3);
    carry = emit_low_four_digits(end - 8, carry + 42 * d2 + 4749 * d3);
    carry = emit_low_four_digits(end - 12, carry + 281 * d3);
    emit_four_digits(end - 16, carry);

    char* first = end - 20;
    while (first != end && *first == '0') {
        ++first;
    }
    return first;
}

} // namespace

char* emit_digits(char* end, uint64_t value, uint32_t base, bool upper_case) {
    if (base == 10) {
        return emit_decimal(end, value);
    }
    const char lower_case_bit = upper_case ? 0 : 0x20; // The decimal digits have it anyway.
    for (; value != 0; value >>= base == 16 ? 4 : 3) {
        *--end = static_cast<char>("0123456789ABCDEF"[value & (base - 1)] | lower_case_bit);
    }
    return end;
}
