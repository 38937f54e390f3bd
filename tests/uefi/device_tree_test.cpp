/*
 * Boots a fake machine and reads the device tree that the kernel is handed. The tree may start
 * from a file named on the command line, from the firmware's table or from nothing; the tests
 * check which source wins, what is added under /chosen, and what happens to damaged input. A bad
 * firmware tree is passed over, while a bad file ends the boot.
 */
#include "tests/uefi/fake/storage.h"
#include "tests/uefi/fake/trees.h"
#include "tests/uefi/fixture.h"

#include <libfdt.h>

namespace {

using fake::make_tree;
using fake::number_property;
using fake::outcome;
using fake::text_property;

TEST(device_tree, chosen_describes_the_final_map) {
    fake::machine machine;
    machine.set_load_options(u"root=/dev/\u00e9 quiet");
    // Changes the map and makes its key stale just before the first exit, so that the exit has to
    // be tried again with a new map. The properties must describe that second map, not the one
    // they may have been filled from at first.
    machine.before(service::exit_boot_services, 1, [&] {
        machine.pages.place("");
        ++machine.map_key;
    });
    const outcome boot = machine.boot();
    ASSERT_EQ(boot.end, outcome::entered_kernel);

    const auto chosen = [&](const char* name, int size) {
        return number_property(boot.tree, "/chosen", name, size);
    };
    EXPECT_EQ(text_property(boot.tree, "/chosen", "bootargs"), "root=/dev/\u00e9 quiet");
    EXPECT_EQ(chosen("orvex,uefi-system-table", 8), address_of(&machine.system));
    // The map itself starts 24 bytes into the table, behind the header.
    EXPECT_EQ(chosen("orvex,uefi-mmap-start", 8),
              address_of(machine.table(boot_memory_map_table)) + 24);
    // The fake's descriptors are 56 bytes long, more than the 40 bytes of the UEFI structure, so a
    // size taken from the structure would show up here.
    EXPECT_EQ(chosen("orvex,uefi-mmap-size", 4), machine.pages.map.size() * 56);
    EXPECT_EQ(chosen("orvex,uefi-mmap-desc-size", 4), 56);
    EXPECT_EQ(chosen("orvex,uefi-mmap-desc-ver", 4), 1);
    EXPECT_EQ(number_property(boot.tree, "/", "#address-cells", 4), 2);
    EXPECT_EQ(number_property(boot.tree, "/", "#size-cells", 4), 2);
    // The strings are the last block of the tree, so equality means that no slack is left behind
    // them.
    EXPECT_EQ(boot.tree_size, fdt_off_dt_strings(boot.tree) + fdt_size_dt_strings(boot.tree));
}

// The options replace the bootargs of the firmware's tree, and empty options leave the "old" ones
// in place.
TEST(device_tree, a_copy_loses_only_its_reservations) {
    for (const bool has_options : {false, true}) {
        fake::machine machine;
        const std::string source = make_tree("firmware");
        const char* const placed = fake::set_firmware_tree(source);
        machine.set_load_options(has_options ? u"new" : u"");
        const outcome boot = machine.boot();
        ASSERT_EQ(boot.end, outcome::entered_kernel);
        EXPECT_EQ(fdt_num_mem_rsv(boot.tree), 0);
        EXPECT_EQ(text_property(boot.tree, "/", "model"), "firmware");
        EXPECT_EQ(text_property(boot.tree, "/chosen", "bootargs"), has_options ? "new" : "old");
        // The changes must go into the copy; the firmware's own tree keeps each byte.
        EXPECT_EQ(std::string(placed, source.size()), source);
    }
}

// The start of an expected text is the end of the line before it, which shows that no other
// message came between. An empty file falls back to the firmware's tree without a complaint. An
// unreadable SecureBoot variable forbids the file just as an enabled one does. The complaint
// depends on the text "dtb=" in the first line, so "xdtb=tree" brings it and an option after a
// newline does not.
TEST(device_tree, a_file_counts_only_without_secure_boot) {
    const std::string ignored = line("ERROR: Ignoring DTB from command line.");
    const std::string from_table = line("Using DTB from configuration table");
    const struct {
        const char16_t* options;
        std::string secure_boot;
        const char* model;
        std::string console;
    } cases[] = {
        {u"dtb=tree", {'\0'}, "file", line("Using DTB from command line")},
        {u"dtb=empty", {'\0'}, "firmware", "enabled\n" + from_table},
        {u"xdtb=tree", "\1", "firmware", ignored + from_table},
        {u"dtb=tree", "unreadable", "firmware", ignored + from_table},
        {u"\ndtb=tree", "\1", "firmware", "enabled.\n" + from_table},
    };
    for (const auto& [options, secure_boot, model, console] : cases) {
        fake::machine machine;
        fake::volume disk;
        disk.files = {{u"tree", {make_tree("file")}}, {u"empty", {}}};
        fake::set_firmware_tree(make_tree("firmware"));
        machine.variables = {{u"SecureBoot", efi::global_variable, secure_boot}};
        machine.set_load_options(options);
        const outcome boot = machine.boot();
        ASSERT_EQ(boot.end, outcome::entered_kernel);
        EXPECT_EQ(text_property(boot.tree, "/", "model"), model);
        EXPECT_THAT(machine.take_console(), EndsWith(console + line("Exiting boot services...")));
    }
}

TEST(device_tree, a_bad_firmware_tree_gives_way_to_an_empty_one) {
    fake::machine machine;
    // The bytes do not start with the magic number of a device tree, so the header check fails.
    fake::set_firmware_tree(std::string(64, 'x'));
    EXPECT_EQ(machine.boot().end, outcome::entered_kernel);
    EXPECT_THAT(
        machine.take_console(),
        HasSubstr(line("ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...") +
                  line("Generating empty DTB")));
}

TEST(device_tree, a_bad_file_ends_the_boot) {
    const std::string good = make_tree("file");
    std::string rootless = good;
    // Tokens are big-endian, so the lowest byte is at offset 3. This turns the first one from
    // FDT_BEGIN_NODE into FDT_END: the header stays valid, but there is no root node.
    rootless[fdt_off_dt_struct(good.data()) + 3] = FDT_END;
    std::string too_large = make_tree("file", 2 << 20);
    // The strings alone now claim 2 MiB, so the whole tree needs more than that.
    fdt_set_size_dt_strings(too_large.data(), 2 << 20);

    const std::string unbuilt = line("ERROR: Unable to construct new device tree.");
    // An absent value means that the disk has no such file, which is reported when opening it. The
    // other rows are read and then rejected while the new tree is built; the third is one byte
    // shorter than its header says.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt,
         line("ERROR: Failed to open file: tree") + line("ERROR: Failed to load device tree!")},
        {"x", line("ERROR: Device Tree header not valid!") + unbuilt},
        {good.substr(0, good.size() - 1), line("ERROR: Truncated device tree! foo!") + unbuilt},
        {rootless, unbuilt},
        {too_large, unbuilt},
    };
    for (const auto& [bytes, console] : cases) {
        tidy_machine machine;
        fake::volume disk;
        if (bytes) {
            disk.files[u"tree"] = {*bytes};
        }
        // A good tree is at hand in the firmware's table, and the boot must still not fall back to
        // it.
        fake::set_firmware_tree(good);
        machine.set_load_options(u"quiet dtb=tree");
        EXPECT_EQ(machine.boot().result, status::load_error);
        EXPECT_EQ(machine.take_console(),
                  console + line("ERROR: Failed to update FDT and exit boot services"));
    }
}

} // namespace
