/*
 * Tests how the video option is parsed, how a graphics mode is chosen from it, and what the stub
 * records and prints about the result. Most tests put fake displays on a machine, pass an option
 * through select_mode and compare the mode, the console text or the installed table. The parsed
 * option travels in the global framebuffer_request, from the parser to the selection.
 */
#include "tests/uefi/fake/devices.h"
#include "tests/uefi/fixture.h"
#include "uefi/features/framebuffer.h"
#include "uefi/features/video_option.h"

namespace {

using enum efi::pixel_format;
using fake::mode;

constexpr efi::pixel_masks masks_16 = {0xf800, 0x07e0, 0x001f, 0};
constexpr efi::pixel_masks masks_24 = {0xff, 0xff00, 0xff0000, 0};
// Lies below the named formats. The tests expect it to be usable and recorded like bgr, while the
// value 4 is unusable.
constexpr auto negative_format = efi::pixel_format{INT32_MIN};

status select_mode(const char* option, framebuffer_description& description) {
    parse_framebuffer_option(option);
    return select_graphics_mode(description, efi::graphics_output_protocol::id, 64);
}

framebuffer_description select_mode(const char* option) {
    framebuffer_description description = {};
    EXPECT_EQ(select_mode(option, description), status::success);
    return description;
}

TEST(video_option, the_last_whole_item_counts) {
    using enum request_kind;
    // An item overwrites its own fields and leaves the rest, so "mode=2,list" keeps the 2 and
    // "1x2-bgr,mode=7" keeps the height and the format. A mode number may be octal or hexadecimal,
    // so 010 is 8, but a width of 010 is 10. The depth keeps 8 bits: 280 - 256 = 24. The last case
    // has no valid item and changes nothing.
    const std::pair<const char*, graphics_request> cases[] = {
        {"list,mode=0x10", {mode_number, 16, 0, rgb, 0}},
        {"mode=010,,x", {mode_number, 8, 0, rgb, 0}},
        {"mode=3,mode=", {mode_number, 0, 0, rgb, 0}},
        {"mode=2,list", {list, 2, 0, rgb, 0}},
        {"auto,", {automatic, 0, 0, rgb, 0}},
        {"mode=5,010x768", {resolution, 10, 768, any_pixel_format, 0}},
        {"1x2-bgr,1x3-rgb,foo", {resolution, 1, 3, rgb, 0}},
        {"1x2-bgr,mode=7", {mode_number, 7, 2, bgr, 0}},
        {"1x2-280", {resolution, 1, 2, any_pixel_format, 24}},
        {"mode=08,mode= 1,mode=-1,mode=auto,autox,List,1X2,1x,x2,1x2-,1x2-rgbx,1x2-8x,1", {}},
    };
    const auto fields = [](const graphics_request& request) {
        return std::tuple(request.kind, request.number_or_width, request.height, request.format,
                          request.depth);
    };
    for (const auto& [option, request] : cases) {
        // Reset for each case, because parsing leaves untouched fields as they were.
        framebuffer_request = {};
        parse_framebuffer_option(option);
        EXPECT_EQ(fields(framebuffer_request), fields(request)) << option;
    }
}

TEST(graphics, modes_are_chosen_by_the_request) {
    const std::vector modes = {
        mode(800, 600, blt_only),            // 0
        mode(800, 600, bit_mask, masks_24),  // 1
        mode(800, 600, rgb),                 // 2
        mode(800, 600, bgr),                 // 3
        mode(1000, 900, bit_mask, masks_16), // 4
        mode(900, 1000, bit_mask, masks_24), // 5
        mode(1000, 900, bit_mask, masks_24), // 6
        mode(4000, 4000, blt_only),          // 7
        mode(640, 480, negative_format),     // 8
    };
    // The current mode stays if it meets the request. Otherwise the first usable match wins:
    // "800x600" from mode 8 passes over mode 0, which has no frame buffer, and takes 1. For
    // "auto", modes 4, 5 and 6 all have 900,000 pixels, so the 24-bit ones beat the 16-bit one,
    // and 5 comes before 6 unless 6 is already current.
    const struct {
        const char* option;
        uint32_t current, chosen;
        const char* error = nullptr;
    } cases[] = {
        {"", 3, 3},
        {"mode=3", 3, 3},
        {"mode=8", 3, 8},
        {"mode=9", 3, 3, "ERROR: Requested mode is invalid"},
        {"mode=7", 3, 3, "ERROR: Invalid PixelFormat"},
        {"800x600", 3, 3},
        {"800x600", 8, 1},
        {"800x600-32", 8, 2},
        {"800x600-24", 3, 1},
        {"800x600-bgr", 2, 3},
        {"800x600-16", 3, 3, "ERROR: Couldn't find requested mode"},
        {"4000x4000", 3, 3, "ERROR: Couldn't find requested mode"},
        {"auto", 3, 5},
        {"auto", 6, 6},
    };
    for (const auto& [option, current, chosen, error] : cases) {
        SCOPED_TRACE(option);
        tidy_machine machine;
        const fake::display screen(modes, current);
        EXPECT_EQ(select_mode(option).width, modes[chosen].width);
        EXPECT_EQ(screen.state.number, chosen);
        // Choosing the mode that is already current must not set it again.
        EXPECT_EQ(machine.count(service::set_mode), chosen != current ? 1 : 0);
        EXPECT_EQ(machine.take_console(), error != nullptr ? line(error) : "");
    }
}

TEST(graphics, a_mode_that_fails_leaves_the_current_one) {
    for (const auto& [which, error] :
         {std::pair(service::query_mode, "ERROR: Couldn't get mode information"),
          std::pair(service::set_mode, "ERROR: Failed to set requested mode")}) {
        tidy_machine machine;
        const fake::display screen({mode(640, 480), mode(800, 600)});
        machine.fail(which, status::device_error);
        // 640 is the width of the mode that was current before the failure.
        EXPECT_EQ(select_mode("mode=1").width, 640);
        EXPECT_EQ(machine.take_console(), line(error));
    }
}

TEST(graphics, the_console_is_preferred_if_it_has_a_frame_buffer) {
    tidy_machine machine;
    fake::display unusable({mode(1, 1, blt_only)});
    unusable.become_console();
    framebuffer_description description = {};
    EXPECT_EQ(select_mode("", description), status::not_found);

    const fake::display first({mode(2, 2)});
    fake::display second({mode(3, 3)});
    // The console has no frame buffer, so the first display that has one is used. Once the second
    // becomes the console, it wins although it comes later.
    EXPECT_EQ(select_mode("").width, 2);
    second.become_console();
    EXPECT_EQ(select_mode("").width, 3);
}

TEST(graphics, a_boot_without_a_usable_output_has_no_table) {
    fake::machine machine;
    const fake::display unusable({mode(1, 1, blt_only)});
    EXPECT_EQ(machine.boot().end, fake::outcome::entered_kernel);
    EXPECT_EQ(machine.table(framebuffer_table), nullptr);
}

TEST(graphics, the_record_byte_for_byte) {
    const auto half = fake::bytes_of<uint16_t>;
    // The line lengths come from 816 pixels, 16 more than the width: 816 * 4 = 3264 and 816 * 12 /
    // 8 = 1224. Width and line length keep their low 16 bits, so 0x14001 becomes 0x4001, and
    // (0x14001 + 16) * 4 = 0x50044 becomes 68. Colors are pairs of size and position; the mask 0x5
    // spans 3 bits from 0, its gap included.
    const struct {
        efi::graphics_mode_info info;
        uint32_t base_high;
        uint16_t width, bits, line_length;
        std::string colors;
    } cases[] = {
        {mode(800, 600, rgb), 0, 800, 32, 3264, {8, 0, 8, 8, 8, 16, 8, 24}},
        {mode(800, 600, bgr), 5, 800, 32, 3264, {8, 16, 8, 8, 8, 0, 8, 24}},
        {mode(0x14001, 600, negative_format), 0, 0x4001, 32, 68, {8, 16, 8, 8, 8, 0, 8, 24}},
        {mode(800, 600, bit_mask, masks_16), 0, 800, 16, 1632, {5, 11, 6, 5, 5, 0, 0, 0}},
        {mode(800, 600, bit_mask, {0x5, 0xf0, 0xf000, 0x80000000}),
         0,
         800,
         12,
         1224,
         {3, 0, 4, 4, 4, 12, 1, 31}},
    };
    for (const auto& [info, base_high, width, bits, line_length, colors] : cases) {
        tidy_machine machine;
        fake::display screen({info});
        screen.state.framebuffer_base = uint64_t{base_high} << 32 | 0x3c000000;
        ASSERT_EQ(select_mode("", *create_framebuffer_table()), status::success);

        std::string expected(64, '\0');
        expected[15] = 0x70;
        // The lengths passed to replace equal those of the pieces, here 2 + 2 + 2 + 4 + 4 = 14, so
        // the record stays at 64 bytes. The frame size is the shortened line length times the
        // height.
        expected.replace(18, 14,
                         half(width) + half(600) + half(bits) + word(0x3c000000) +
                             word(line_length * 600U));
        expected.replace(36, 10, half(line_length) + colors);
        expected[50] = 1;
        // A base above 4 GiB has its upper half stored here, and the first word tells that it is
        // there.
        expected.replace(54, 8, word(base_high != 0 ? 3 : 1) + word(base_high));
        EXPECT_EQ(text_of(machine.table_block(framebuffer_table).bytes), expected);
    }
}

TEST(graphics, the_list_prints_even_when_quiet) {
    fake::machine machine;
    // The depth printed for bit masks reaches up to the highest bit: 0x800 is bit 11, which gives
    // 12. With empty masks nothing follows the dash.
    const fake::display screen({mode(1, 2, rgb), mode(3, 4, bgr), mode(0, 0),
                                mode(5, 6, bit_mask, {0x1, 0, 0x800, 0}), mode(5, 6, bit_mask),
                                mode(7, 8, blt_only), mode(7, 8, efi::pixel_format{4}),
                                mode(7, 8, negative_format)},
                               1);
    // This hits the query for mode 2, so the list goes from 1 straight to 3.
    machine.fail(service::query_mode, status::device_error, 3);
    machine.set_load_options(u"quiet video=efifb:list");
    EXPECT_EQ(machine.boot().end, fake::outcome::entered_kernel);
    EXPECT_EQ(machine.take_console(), "Available graphics modes are 0-7\n"
                                      "  * = current mode\n"
                                      "  - = unusable mode\n"
                                      "Mode   0   : Resolution 1x2-rgb\n"
                                      "Mode   1 * : Resolution 3x4-bgr\n"
                                      "Mode   3   : Resolution 5x6-12\n"
                                      "Mode   4   : Resolution 5x6-\n"
                                      "Mode   5  -: Resolution 7x8-blt\n"
                                      "Mode   6  -: Resolution 7x8-xxx\n"
                                      "Mode   7   : Resolution 7x8-xxx\n"
                                      "\nPress any key to continue (or wait 10 seconds)\n");
    // No key is pressed, so the whole timer counts.
    EXPECT_EQ(machine.waited_microseconds, 10'000'000);
    EXPECT_EQ(screen.state.number, 1);
}

TEST(graphics, a_key_ends_the_wait_and_a_broken_keyboard_does_not) {
    tidy_machine machine;
    const fake::display screen({mode(1, 1)});
    machine.key_pressed = true;
    select_mode("list");
    EXPECT_EQ(machine.waited_microseconds, 0);
    EXPECT_FALSE(machine.key_pressed);

    const auto expect_stall = [&] {
        select_mode("list");
        EXPECT_THAT(machine.take_console(),
                    EndsWith(line("ERROR: Unable to read key, continuing in 10 seconds")));
        EXPECT_EQ(std::exchange(machine.waited_microseconds, 0), 10'000'000);
    };
    // The key stays pressed throughout, since no round gets as far as reading it. A wait with a
    // pressed key adds no time, so the ten seconds must come from stall.
    machine.key_pressed = true;
    for (const service which : {service::create_event, service::set_timer, service::wait_for_event,
                                service::read_key_stroke}) {
        machine.fail(which, status::device_error, 1);
        expect_stall();
    }
    // Comes last because the keyboard is not put back.
    machine.system.console_in = nullptr;
    expect_stall();
}

} // namespace
