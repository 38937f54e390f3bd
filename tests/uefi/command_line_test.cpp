/*
 * Checks how the UTF-16 load options become the kernel's command line: the first line, in UTF-8,
 * in at most 1024 bytes with the NUL. The tests set options on a fake machine and go through
 * convert(), which also compares the reported size with the pool block. Where a measurer is
 * present, they check which bytes it was given.
 */
#include "uefi/support/command_line.h"

#include "tests/uefi/fake/devices.h"
#include "tests/uefi/fixture.h"
#include "uefi/support/pool.h"

namespace {

/// The command line, and the size that was reported for it.
std::pair<std::string, size_t> convert(fake::machine& machine) {
    // Converted for the comparison below, -1 is a huge number that no block has, so a size left
    // unset fails.
    int32_t size = -1;
    const pool_block line(load_options_to_command_line(machine.image, size));
    EXPECT_EQ(machine.pool.held.at(line.get()).bytes.size(), size);
    // The string ends at the first NUL, so the text may be shorter than the size suggests.
    return {line.get(), size};
}

// The size counts UTF-8 bytes and the NUL: 2 + 3 + 4 + 1 = 10 for the third row. A lone surrogate
// counts as the three bytes of U+FFFD, except at the very end of the options, where it is dropped.
TEST(command_line, is_the_first_line_in_utf8) {
    const struct {
        std::u16string options;
        std::string text;
        size_t size;
    } cases[] = {
        {u"a b\nc", "a b", 4},
        {{u'a', 0, u'b'}, "a", 2},
        {u"\u00e9\u20ac\U0001f600", "\u00e9\u20ac\U0001f600", 10},
        {u"\xdc00\xd800_", "\ufffd\ufffd_", 8},
        {u"a\xd800", "a", 2},
        {u"a\xd800\n", "a", 5},
        {u"\xd800\xd800", "", 4},
        {std::u16string(1023, 'x'), std::string(1023, 'x'), 1024},
    };
    for (const auto& [options, text, size] : cases) {
        tidy_machine machine;
        machine.set_load_options(options);
        EXPECT_EQ(convert(machine), std::pair(text, size));
        EXPECT_EQ(machine.take_console(), "");
    }
}

// At most 1023 bytes of text fit. White space between quotes is no place to cut, nor are U+00A0
// and U+2020, though the low byte of the latter is a space. The last row has just 346 characters
// but 5 + 1 + 340 * 3 = 1026 bytes, so it is cut at 5.
TEST(command_line, is_cut_at_the_last_unquoted_white_space) {
    const auto letters = [](size_t count) { return std::u16string(count, 'x'); };
    const std::pair<std::u16string, size_t> cases[] = {
        {letters(1024), 0},
        {letters(1023) + u" y", 1023},
        {letters(500) + u"\t" + letters(600), 500},
        {letters(5) + u" \"a b\"\u00a0\u2020" + letters(1100), 5},
        {u"\"a b\" " + letters(1100), 5},
        {letters(5) + u" " + std::u16string(340, u'\u20ac'), 5},
    };
    for (const auto& [options, length] : cases) {
        tidy_machine machine;
        machine.set_load_options(options);
        EXPECT_EQ(convert(machine).first, std::string(options.data(), options.data() + length));
        EXPECT_EQ(machine.take_console(), line("ERROR: Command line is too long: truncated to " +
                                               std::to_string(length) + " bytes"));
    }
}

TEST(command_line, every_raw_byte_is_measured) {
    tidy_machine machine;
    fake::measurer tpm;
    // Seven bytes are three UTF-16 units and half of another. The measurement must cover that odd
    // byte and what follows the newline, though the command line is just "a".
    const std::string raw("a\0\n\0b\0c", 7);
    machine.set_raw_load_options(raw.data(), raw.size());
    EXPECT_EQ(convert(machine).first, "a");
    ASSERT_EQ(tpm.measurements.size(), 1);
    EXPECT_EQ(tpm.measurements[0].data, raw);
    EXPECT_THAT(tpm.measurements[0].event, HasSubstr("LOADED_IMAGE::LoadOptions"));
}

// Tries a size without options and then options without a size. Both give a block that holds the
// NUL alone.
TEST(command_line, absent_options_are_empty_and_unmeasured) {
    tidy_machine machine;
    fake::measurer tpm;
    machine.image.load_options_size = 100;
    EXPECT_EQ(convert(machine), std::pair(std::string(), size_t{1}));
    machine.image.load_options = u"unseen";
    machine.image.load_options_size = 0;
    EXPECT_EQ(convert(machine), std::pair(std::string(), size_t{1}));
    EXPECT_THAT(tpm.measurements, IsEmpty());
}

} // namespace
