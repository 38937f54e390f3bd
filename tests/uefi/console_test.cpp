/*
 * Checks the two layers of console output: write_console_text(), which turns UTF-8 into UTF-16 and
 * hands it to the firmware in pieces, and log_message(), which filters by level, adds the prefix
 * and limits the length.
 */
#include "uefi/support/console.h"

#include "tests/uefi/fixture.h"

namespace {

// A sequence that is overlong, encodes a surrogate, exceeds U+10FFFF or breaks off is not skipped:
// its bytes become one character each. In the last row e2 stands alone since c3 cannot continue
// it, c3 a9 is then a valid é, and the final e2 82 is two characters again.
TEST(console, converts_utf8_and_takes_anything_else_for_latin_1) {
    const std::pair<const char*, std::u16string> cases[] = {
        {"a\nb\r\n", u"a\r\nb\r\r\n"},
        {"\u00e9\u20ac\U0001f600\U0010ffff", u"\u00e9\u20ac\U0001f600\U0010ffff"},
        {"\U0001d800", u"\U0001d800"}, // Its low 16 bits look like a surrogate.
        {"\xc0\x80\xe0\x80\x80\xf0\x8f\xbf\xbf", u"\xc0\x80\xe0\x80\x80\xf0\x8f\xbf\xbf"},
        {"\xed\xa0\x80\xed\xbf\xbf", u"\xed\xa0\x80\xed\xbf\xbf"},
        {"\xf4\x90\x80\x80", u"\xf4\x90\x80\x80"},
        {"\x80\xff\xf8\x88\x80\x80\x80", u"\x80\xff\xf8\x88\x80\x80\x80"},
        {"\xe2\xc3\xa9\xe2\x82", u"\xe2\xe9\xe2\x82"},
    };
    for (const auto& [text, units] : cases) {
        tidy_machine machine;
        write_console_text(text);
        EXPECT_THAT(machine.console_pieces, ElementsAre(units));
    }
}

TEST(console, writes_in_pieces_that_split_no_pair) {
    const std::string text(125, 'x');
    const std::u16string units(125, 'x');
    tidy_machine machine;
    // Empty text must not reach the firmware: the list below has no piece for it.
    write_console_text("");
    write_console_text((text + "\n" + text + "\U0001f600" + text + "yz").c_str());
    // A piece is sent once it has 126 units, as the next character may need two. After 125 letters
    // both "\r\n" and the pair still fit, for 127 units; with "y" the piece has 126, so "z" starts
    // another.
    EXPECT_THAT(machine.console_pieces,
                ElementsAre(units + u"\r\n", units + u"\U0001f600", units + u"y", u"z"));
}

// A message is shown if its level is below the console's: errors are 3 and appear at 4, debug is 7
// and needs more than 7. Text without a level, or with the continuation mark, passes at each level
// tried and gets no prefix. 8 is not a level, so those two bytes are printed as they stand.
TEST(console, filters_by_level) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, ""},
        {4, line("ERROR: e")},
        {7, line("ERROR: e") + line("WARNING: w") + line("i")},
        {10, line("ERROR: e") + line("WARNING: w") + line("i") + line("DEBUG: d")},
    };
    for (const auto& [level, shown] : cases) {
        tidy_machine machine;
        console_log_level = level;
        for (const char* message : {LOG_ERROR "e\n", LOG_WARNING "w\n", LOG_INFO "i\n",
                                    LOG_DEBUG "d\n", "plain,", "\001ccontinued,", "\0018"}) {
            log_message(message);
        }
        EXPECT_EQ(machine.take_console(), shown + "plain,continued,\0018");
    }
}

TEST(console, cuts_a_message_at_255_bytes) {
    tidy_machine machine;
    const std::string text(255, 'x');
    // The result counts the text without the level or the prefix. One byte more gives -1 and the
    // marker, while a message that is filtered out gives 0 however long it is.
    EXPECT_EQ(log_message(LOG_INFO "%s", text.c_str()), 255);
    EXPECT_EQ(machine.take_console(), "EFI stub: " + text);
    EXPECT_EQ(log_message(LOG_INFO "%s!", text.c_str()), -1);
    EXPECT_EQ(machine.take_console(), line(text + "[Message truncated]"));
    EXPECT_EQ(log_message(LOG_DEBUG "%s!", text.c_str()), 0);
}

} // namespace
