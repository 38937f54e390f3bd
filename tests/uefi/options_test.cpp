#include "uefi/support/options.h"

#include "tests/uefi/fixture.h"
#include "uefi/features/video_option.h"
#include "uefi/support/characters.h"
#include "uefi/support/console.h"

namespace {

/// The log level and the flags that a line leaves.
std::string effect_of(const std::string& text) {
    tidy_machine machine;
    EXPECT_EQ(parse_boot_options(text.c_str()), status::success);
    const option_flags& flags = boot_option_flags;
    return std::to_string(console_log_level) + (flags.noinitrd ? " noinitrd" : "") +
           (flags.nochunk ? " nochunk" : "") + (flags.novamap ? " novamap" : "") +
           (flags.disable_early_pci_dma ? " no-dma" : "") +
           (framebuffer_request.kind == request_kind::list ? " list" : "");
}

TEST(options, set_the_flags_and_the_level) {
    const std::pair<std::string, std::string> cases[] = {
        {" \t ", "7"},
        {"  quiet=no noinitrd nokaslr", "4 noinitrd"},
        {"Quiet quiets noinitr efi video", "7"},
        {"quiet efi=debug", "10"},
        {"efi=debug quiet", "4"},
        {"efi=nochunk efi=novamap", "7 novamap"},
        {"efi=novamap efi=x,,nochunk efi", "7 nochunk novamap"},
        {"efi=novamaps,xnovamap,nova efi=\"x, debug\"", "7"},
        {"efi=disable_early_pci_dma efi=debug", "10 no-dma"},
        {"efi=no_disable_early_pci_dma,disable_early_pci_dma", "7"},
        {"efi=disable_early_pci_dma efi=no_disable_early_pci_dma", "7"},
        {"noinitrd -- quiet", "7 noinitrd"},
        {"--=x quiet", "4"},
        {"video=efifb:list", "7 list"},
        {"video=list video=vesa:list", "7"},
        {std::string(1018, ' ') + "quietly", "4"},
    };
    for (const auto& [text, effect] : cases) {
        EXPECT_EQ(effect_of(text), effect) << text;
    }
}

TEST(options, without_a_line_or_pool_nothing_changes) {
    tidy_machine machine;
    machine.fail(service::allocate_pool, status::device_error);
    EXPECT_EQ(parse_boot_options(nullptr), status::success);
    EXPECT_EQ(parse_boot_options("quiet"), status::device_error);
    EXPECT_EQ(console_log_level, 7);
}

TEST(options, only_an_efi_value_clears_flag_zero) {
    tidy_machine machine;
    boot_option_flags.flag_zero = true;
    ASSERT_EQ(parse_boot_options("efi"), status::success);
    EXPECT_FALSE(inverted_option_flag_zero());
    ASSERT_EQ(parse_boot_options("efi="), status::success);
    EXPECT_TRUE(inverted_option_flag_zero());
}

TEST(options, parameters_split_around_quotes) {
    const struct {
        const char *text, *name, *value, *rest;
    } cases[] = {
        {"a=b=c \t d", "a", "b=c", "d"},
        {"\"a=b c\" d", "a", "b c", "d"},
        {"a=\"b c\" d", "a", "b c", "d"},
        {"a=\"b\"c", "a", "b\"c", ""},
        {"a=b\" c\" d", "a", "b\" c\"", "d"},
        {"a=\"", "a", "", ""},
        {"\"", "", nullptr, ""},
        {"=a", "=a", nullptr, ""},
        {"=a=b", "=a", "b", ""},
        {"a\u00a0b", "a\xc2", nullptr, "b"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.text);
        std::vector<char> text(expected.text, expected.text + strlen(expected.text) + 1);
        const char* name = nullptr;
        const char* value = "stale";
        EXPECT_STREQ(split_next_parameter(text.data(), name, value), expected.rest);
        EXPECT_STREQ(name, expected.name);
        EXPECT_STREQ(value, expected.value);
    }
}

TEST(options, ascii_classes_match_the_c_library) {
    using namespace character_class;
    for (int c = 0; c < 0x80; ++c) {
        const auto when = [](int holds, uint8_t classes) { return holds != 0 ? classes : 0; };
        EXPECT_EQ(character_class_table[static_cast<size_t>(c)],
                  when(isupper(c), upper_case) | when(islower(c), lower_case) |
                      when(isdigit(c), digit) | when(iscntrl(c), control) |
                      when(ispunct(c), punctuation) | when(isspace(c), white_space) |
                      when(isxdigit(c) && isalpha(c), hex_letter) | when(c == ' ', hard_space))
            << c;
    }
}

TEST(options, only_one_byte_of_utf8_sequences_is_white_space) {
    for (int c = 0x80; c <= 0xff; ++c) {
        EXPECT_EQ(is_white_space(static_cast<char>(c)), c == 0xa0) << c;
    }
}

} // namespace
