// The UEFI road from end to end.
#include "include/layout.h"
#include "tests/firmware/firmware.h"
#include "tests/support/kernel_checks.h"

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;
using testing::Not;

void expect_virtual_addresses(const kernel_report& report, bool are_physical) {
    uint32_t next_free = 0x20000000;
    size_t count = 0;
    for (const memory_region& region : memory_regions(report)) {
        if (!region.is_runtime) {
            continue;
        }
        ++count;
        if (are_physical) {
            EXPECT_EQ(region.virtual_start, region.start);
        } else {
            EXPECT_LT(region.virtual_start - next_free, 0x200000);
            EXPECT_EQ(region.virtual_start % 0x10000, region.start % 0x10000);
            next_free = region.virtual_start + region.pages * 0x1000;
        }
    }
    EXPECT_GT(count, 0);
}

TEST(edk2, hands_over_the_command_line_and_a_usable_runtime_map) {
    const kernel_report report = boot_in_qemu(edk2() + direct_boot("root=\"a b\" efi=debug"));
    SCOPED_TRACE(report.evidence);
    expect_sound_handover(report, PSR_MODE_SVC);
    expect_virtual_addresses(report, false);
    EXPECT_EQ(report.text("bootargs"), "root=\"a b\" efi=debug");
    EXPECT_THAT(
        report.console,
        HasSubstr("EFI stub: Booting Orvex Kernel...\r\n"
                  "EFI stub: DEBUG: image addr == 0x40008000, reserve_addr == 0x40003000\r\n"
                  "EFI stub: Entering in SVC mode with MMU enabled\r\n"
                  "EFI stub: Using DTB from configuration table\r\n"
                  "EFI stub: Exiting boot services...\r\n"));
}

TEST(edk2, quiet_and_novamap) {
    const kernel_report report = boot_in_qemu(edk2() + direct_boot("quiet efi=novamap"));
    SCOPED_TRACE(report.evidence);
    expect_sound_handover(report, PSR_MODE_SVC);
    expect_virtual_addresses(report, true);
    EXPECT_THAT(report.console, Not(HasSubstr("EFI stub")));
}

TEST(edk2, a_missing_tree_returns_to_the_firmware_and_a_present_one_is_used) {
    process emulator(qemu(edk2() + disk({{"orvex.efi", demo_image().content},
                                         {"trees/board.dtb", tree_of_model("from a file")}})));
    type_into_shell(emulator, {"orvex.efi dtb=missing.dtb", "echo %lasterror%",
                               "orvex.efi dtb=/trees/board.dtb"});
    const kernel_report report = await_kernel(emulator);
    SCOPED_TRACE(report.evidence);
    EXPECT_THAT(report.console,
                HasSubstr("EFI stub: ERROR: Failed to open file: missing.dtb\r\n"
                          "EFI stub: ERROR: Failed to load device tree!\r\n"
                          "EFI stub: ERROR: Failed to update FDT and exit boot services\r\n"));
    EXPECT_THAT(report.console, HasSubstr("\n0x80000001\r\n")) << "EFI_LOAD_ERROR";
    expect_sound_handover(report, PSR_MODE_SVC);
    EXPECT_EQ(report.text("model"), "from a file");
}

TEST(edk2, a_folder_is_an_unreadable_file) {
    process emulator(qemu(edk2() + disk({{"orvex.efi", demo_image().content},
                                         {"trees/board.dtb", tree_of_model("unused")}})));
    // In a device path '/' ends the node, so the second name leads to the folder as well.
    type_into_shell(emulator, {"orvex.efi dtb=trees", "echo %lasterror%",
                               "orvex.efi initrd=" + first_disk_path + "/trees/board.dtb"});
    const kernel_report report = await_kernel(emulator);
    SCOPED_TRACE(report.evidence);
    EXPECT_THAT(report.console, HasSubstr("EFI stub: ERROR: Failed to read file\r\n"
                                          "EFI stub: ERROR: Failed to load device tree!\r\n"));
    EXPECT_THAT(report.console, HasSubstr("\n0x80000001\r\n")) << "EFI_LOAD_ERROR";
    EXPECT_THAT(report.console,
                HasSubstr("EFI stub: ERROR: Failed to read file\r\n"
                          "EFI stub: ERROR: Failed to load initrd: 0x80000001\r\n"));
    expect_sound_handover(report, PSR_MODE_SVC);
    EXPECT_THAT(report.all("RAM disk base, size and checksum"), testing::IsEmpty());
}

class either_mode : public testing::TestWithParam<uint32_t> {};

TEST_P(either_mode, u_boot_starts_the_image_from_the_system_partition) {
    const kernel_report report =
        boot_in_qemu(u_boot(GetParam()) + disk({{"EFI/BOOT/BOOTARM.EFI", demo_image().content}}));
    SCOPED_TRACE(report.evidence);
    expect_sound_handover(report, GetParam());
    expect_virtual_addresses(report, false);
    EXPECT_THAT(report.console, Not(HasSubstr("DEBUG: ")));
    EXPECT_THAT(report.console,
                HasSubstr(GetParam() == PSR_MODE_HYP ? "in HYP mode with MMU enabled"
                                                     : "in SVC mode with MMU enabled"));
}

// No firmware at hand leaves the MMU off, so the stub's last step is taken for it.
TEST_P(either_mode, the_handoff_works_with_the_mmu_off) {
    constexpr uint32_t destination = 0x42000000 + KERNEL_OFFSET;
    constexpr uint32_t tree_address = 0x48000000;
    constexpr uint32_t base = 0x7c000000;
    const bytes tree = tree_of_model("unused");
    const kernel_report report = boot_in_qemu(
        virt_board(GetParam()) + load_at(base, demo_image().content) + load_at(tree_address, tree) +
        jump_from(0x50000000, base + demo_image()["uefi_handoff_entry"], destination, tree_address,
                  static_cast<uint32_t>(tree.size())));
    SCOPED_TRACE(report.evidence);
    expect_kernel_runs(report, demo_kernel(), GetParam());
    EXPECT_EQ(report.number("address"), destination);
    EXPECT_EQ(report.number("r1"), 0xffffffff);
    EXPECT_EQ(report.number("r2"), tree_address);
}

INSTANTIATE_TEST_SUITE_P(firmware, either_mode, testing::Values(PSR_MODE_SVC, PSR_MODE_HYP),
                         [](const auto& row) { return row.param == PSR_MODE_HYP ? "hyp" : "svc"; });

} // namespace
