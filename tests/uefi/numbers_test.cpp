#include "uefi/support/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(numbers, sizes_have_a_base_and_a_unit) {
    const struct {
        const char* text;
        uint64_t size;
        const char* rest;
    } cases[] = {
        {"0x1f", 31, ""},
        {"0X1E", 30, ""},
        {"0178", 15, "8"},
        {"0xg", 0, "xg"},
        {" 1", 0, " 1"},
        {"-1", 0, "-1"},
        {"18446744073709551617", 1, ""},
        {"4KK", 4096, "K"},
        {"2m", 2 << 20, ""},
        {"3G", 3ULL << 30, ""},
        {"1t", 1ULL << 40, ""},
        {"1P", 1ULL << 50, ""},
        {"17e", 1ULL << 60, ""},
        {"16Q", 16, "Q"},
    };
    for (const auto& [text, size, rest] : cases) {
        const char* end = nullptr;
        EXPECT_EQ(read_size_with_suffix(text, &end), size) << text;
        EXPECT_STREQ(end, rest);
    }
    EXPECT_EQ(read_size_with_suffix("1k", nullptr), 1024);
}

TEST(numbers, a_list_integer_tells_what_follows) {
    constexpr int32_t untouched = 99;
    const struct {
        const char* text;
        list_integer found;
        int32_t value;
        const char* rest;
    } cases[] = {
        {nullptr, list_integer::none, untouched, nullptr},
        {"", list_integer::none, untouched, ""},
        {",", list_integer::none, 0, ","},
        {"-x", list_integer::none, 0, "x"},
        {"0x100000007 x", list_integer::last, 7, " x"},
        {"-12,x", list_integer::before_comma, -12, "x"},
        {"3-5", list_integer::before_range, 3, "-5"},
    };
    for (const auto& expected : cases) {
        const char* text = expected.text;
        EXPECT_EQ(read_list_integer(text, nullptr), expected.found);
        text = expected.text;
        int32_t value = untouched;
        EXPECT_EQ(read_list_integer(text, &value), expected.found);
        EXPECT_EQ(value, expected.value);
        EXPECT_STREQ(text, expected.rest);
    }
}

TEST(numbers, lists_fill_no_more_than_their_array) {
    const struct {
        const char* text;
        int32_t nints;
        std::vector<int32_t> slots;
        const char* rest;
    } cases[] = {
        {"1,2,3", 5, {3, 1, 2, 3, 0}, ""},
        {"1,2,3", 3, {2, 1, 2}, "3"},
        {"1-3,5", 6, {4, 1, 2, 3, 5, 0}, ""},
        {"-2--1,4-4", 5, {3, -2, -1, 4, 0}, ""},
        {"5-3", 3, {0, 5, 0}, "3"},
        {"7 8", 3, {1, 7, 0}, " 8"},
        {"1-10", 5, {9, 1, 2, 3, 4}, "10"},
        {"1-3,5", 0, {4}, ""},
        // The index saturates.
        {"-2147483648-2147483645", 3, {INT32_MAX - 1, INT32_MIN, INT32_MIN + 1}, "2147483645"},
        {"0-2147483647,1,2", 0, {INT32_MAX - 1}, ""},
    };
    for (const auto& expected : cases) {
        std::vector<int32_t> slots(expected.slots.size());
        EXPECT_STREQ(read_integer_list(expected.text, expected.nints, slots.data()), expected.rest);
        EXPECT_EQ(slots, expected.slots) << expected.text;
    }
}

} // namespace
