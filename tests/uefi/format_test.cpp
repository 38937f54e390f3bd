/*
 * Checks format_text against the C library's snprintf over many combinations of flags, widths and
 * values, and against fixed strings where the two differ. The later tests cover text, conversion
 * from UTF-16, unknown directives and buffers that are too small.
 */
#include "uefi/support/format.h"

#include <gtest/gtest.h>
#include <random>

namespace {

template <typename... Args>
std::string formatted(const std::string& format, Args... args) {
    // The returned length is the full one, even after a cut, so the expected text must stay below
    // 128 bytes. Using it also keeps a NUL in the output.
    char buffer[128];
    const int32_t length = format_text(buffer, sizeof buffer, format.c_str(), args...);
    return {buffer, static_cast<size_t>(length)};
}

template <typename T>
void expect_as_c_library(const std::string& format, T value) {
    char expected[128];
    snprintf(expected, sizeof expected, format.c_str(), value);
    ASSERT_EQ(formatted(format, value), expected) << format;
}

/// Every set of flags, with a few widths and precisions.
std::vector<std::string> directive_beginnings() {
    std::vector<std::string> all = {"%"};
    for (const char flag : std::string("-0+ #")) {
        // The count is taken before the list grows, so each flag doubles it: 1 becomes 32 after
        // five flags. The sizes below then bring it to 256.
        for (size_t i = 0, count = all.size(); i < count; ++i) {
            all.push_back(all[i] + flag);
        }
    }
    for (size_t i = 0, count = all.size(); i < count; ++i) {
        for (const char* size : {"1", "6", "25", ".", ".3", "8.3", "2.23"}) {
            all.push_back(all[i] + size);
        }
    }
    return all;
}

TEST(format, integers_match_the_c_library) {
    for (const std::string& start : directive_beginnings()) {
        for (const char conversion : std::string("diouxX")) {
            for (const int64_t value : {0L, 1L, 8L, -42L, 0x1ffL, 0x18000L, INT64_MIN, INT64_MAX}) {
                const bool hexadecimal = conversion == 'x' || conversion == 'X';
                // The low byte decides because "hh" prints nothing else: 0x18000 becomes zero
                // there. Such a value is skipped for the other modifiers too.
                if (hexadecimal && start.find('#') != std::string::npos && (value & 0xff) == 0) {
                    continue; // The C library leaves the prefix off a zero.
                }
                expect_as_c_library(start + "ll" + conversion, value);
                for (const char* modifier : {"", "h", "hh"}) {
                    expect_as_c_library(start + modifier + conversion, static_cast<int>(value));
                }
            }
        }
    }
}

TEST(format, decimal_digits_are_exact_over_64_bits) {
    std::mt19937_64 random(1);
    for (int i = 0; i < 50'000; ++i) {
        // The shift runs from 0 to 63, so numbers of all lengths occur.
        expect_as_c_library("%llu", random() >> i % 64);
        expect_as_c_library("%llu", ~(random() >> i % 64)); // The largest sums of limbs.
    }
}

TEST(format, numbers_where_the_c_library_differs) {
    EXPECT_EQ(formatted("%#x|%#.0x|%#06X", 0, 0, 0), "0x0||0X0000");
    EXPECT_EQ(formatted("%lx %ld", 0x80000003, -1), "80000003 -1");
    auto* const pointer = reinterpret_cast<void*>(0x12ab);
    EXPECT_EQ(formatted("%p %#hhp %.2p", pointer, pointer, pointer), "000012ab 0x000012ab 12ab");
}

TEST(format, stars_take_arguments) {
    // A negative width aligns to the left, and a negative precision counts as none, so the zero
    // flag still works in "005".
    EXPECT_EQ(formatted("%*d|%0*d|%0*.*d|%*.*d", 3, 5, -4, 5, 3, -1, 5, 4, 2, 5),
              "  5|5   |005|  05");
}

TEST(format, narrow_text) {
    EXPECT_EQ(formatted("%.2s|%4s|%-4s|%04s|100%%", "abc", "a", "b", "c"),
              "ab|   a|b   |   c|100%");
    // A null text is written whole or not at all: "(null)" needs a precision of 6.
    EXPECT_EQ(formatted("%s|%.5s|%.6ls", nullptr, nullptr, nullptr), "(null)||(null)");
    EXPECT_EQ(formatted("%3c|%-3c|%03.0c", 'A', 'B', 0x143), "  A|B  |  C");
    EXPECT_EQ(formatted("%c", 0), std::string(1, '\0'));
}

TEST(format, utf16_becomes_utf8) {
    EXPECT_EQ(formatted("%ls", u"a\u00e9\u07ff\u0800\U0001f600"), "a\u00e9\u07ff\u0800\U0001f600");
    EXPECT_EQ(formatted("%ls", u"\xd800_\xdc00"), "\ufffd_\ufffd");
    // Widths count bytes of UTF-8: this character takes two, which leaves two spaces.
    EXPECT_EQ(formatted("%4ls|%-4ls|", u"\u00e9", u"\u00e9"), "  \u00e9|\u00e9  |");
    EXPECT_EQ(formatted("%lc|%lc|%lc", 0x20ac, 0xd800, 0), "\u20ac|\ufffd|");
    // A lone surrogate needs room for four bytes, like a pair, although its replacement takes
    // three.
    EXPECT_EQ(formatted("%.3ls|%.3ls|%.4ls", u"\U0001f600", u"\xd800", u"\xd800_"), "||\ufffd_");
}

TEST(format, an_unknown_conversion_ends_the_output) {
    for (const char* format : {"abc%", "abc%q d", "abc%5%d", "abc%lll", "abc%hld", "abc%-"}) {
        EXPECT_EQ(formatted(format, 1), "abc") << format;
    }
}

TEST(format, a_cut_keeps_whole_characters_and_the_full_length) {
    EXPECT_EQ(format_text(nullptr, 0, "%#x%ls", 1, u"\u00e9"), 5);
    // Entry n is for a buffer of n + 1 bytes, including the NUL. Size 5 still ends at "0x1", since
    // the next character takes two bytes and fits from size 6.
    const std::string kept[] = {"",
                                "0",
                                "0x",
                                "0x1",
                                "0x1",
                                "0x1\u00e9",
                                "0x1\u00e9",
                                "0x1\u00e9",
                                "0x1\u00e9\u20ac",
                                "0x1\u00e9\u20ac!"};
    for (uint32_t size = 1; size <= std::size(kept); ++size) {
        std::vector<char> buffer(size, '?');
        EXPECT_EQ(format_text(buffer.data(), size, "%#x%ls!", 1, u"\u00e9\u20ac"), 9);
        EXPECT_EQ(buffer.data(), kept[size - 1]);
    }
}

} // namespace
