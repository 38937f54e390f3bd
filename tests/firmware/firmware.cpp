/*
 * Puts QEMU command lines together from parts that tests join with +: a board with its firmware, a
 * disk, a direct boot. Helpers that need files write them under fresh temporary paths and pass on
 * only those paths. After a boot the kernel's report is the one source of truth: memory_regions
 * parses the map out of it, lies_in searches that map, and expect_sound_handover rests its checks
 * of the image, the tree and the map's table on lies_in.
 */
#include "tests/firmware/firmware.h"

#include "tests/support/device_tree.h"
#include "tests/support/kernel_checks.h"

#include <gmock/gmock.h>

namespace fs = std::filesystem;
using testing::ElementsAre;

command_line virt_board(uint32_t mode) {
    return {
        "-M",   mode == PSR_MODE_HYP ? "virt,highmem=off,virtualization=on" : "virt,highmem=off",
        "-cpu", "cortex-a15",
        "-m",   "1024"};
}

const boot_image& demo_image() {
    // Packed at the first call; later calls share the image and its file.
    static const boot_image image = pack_kernel(demo_kernel(), 0x40000);
    return image;
}

command_line edk2() {
    const fs::path variables = temporary_path("variables.fd");
    // The firmware writes to this flash, so it gets a copy, while the code flash is shared and
    // read-only.
    fs::copy("/usr/share/AAVMF/AAVMF32_VARS.fd", variables);

    // On a busy host the firmware's boot countdown now and then never ends, so there is none.
    return virt_board(PSR_MODE_SVC) + command_line{"-boot", "menu=on,splash-time=0"} +
           command_line{"-drive",
                        "if=pflash,format=raw,readonly=on,file=/usr/share/AAVMF/AAVMF32_CODE.fd",
                        "-drive", "if=pflash,format=raw,file=" + variables.string()};
}

command_line u_boot(uint32_t mode) {
    return virt_board(mode) + command_line{"-bios", "/usr/lib/u-boot/qemu_arm/u-boot.bin"};
}

command_line disk(const file_set& files) {
    const fs::path folder = temporary_path("disk");
    // The set must not be empty: it is write_file that creates the folder, along with the first
    // file.
    for (const auto& [name, content] : files) {
        write_file(folder / name, content);
    }
    return {"-drive", "if=virtio,format=raw,readonly=on,file=fat:" + folder.string()};
}

command_line direct_boot(const std::string& load_options) {
    return {"-kernel", demo_image().path, "-append", load_options};
}

void type_into_shell(process& emulator, const std::vector<std::string>& commands) {
    emulator.wait_for("startup.nsh");
    emulator.type("\r");
    emulator.wait_for("Shell> ");
    emulator.type("fs0:\r");
    // Each wait comes before its command, so this returns once the last command is typed. Waiting
    // for its effect is up to the caller.
    for (const std::string& command : commands) {
        emulator.wait_for("FS0:\\> ");
        emulator.type(command + "\r");
    }
}

bytes to_utf16(const std::string& text) {
    bytes wide;
    // The added '\0' becomes the terminator: "db" gives 64 00 62 00 00 00. A zero high byte is
    // right for ASCII only.
    for (const char character : text + '\0') {
        wide.insert(wide.end(), {static_cast<uint8_t>(character), 0});
    }
    return wide;
}

bytes tree_of_model(const std::string& model) {
    return flatten({"", {string_property("model", model)}});
}

std::vector<memory_region> memory_regions(const kernel_report& report) {
    std::vector<memory_region> regions;
    for (const std::string& line : report.all("region type, start, pages, runtime, virtual")) {
        const std::vector<uint32_t> v = parse_numbers(line);
        // at() throws when a line has fewer than five numbers.
        regions.push_back({v.at(0), v.at(1), v.at(2), v.at(3) != 0, v.at(4)});
    }
    return regions;
}

bool lies_in(const kernel_report& report, uint32_t type, uint32_t start, size_t size) {
    // The sums are done in size_t, so on a 64-bit host a region of 0x100000 pages counts as 4 GiB
    // and does not wrap to 0.
    return std::ranges::any_of(memory_regions(report), [&](const memory_region& region) {
        return region.type == type && region.start <= start &&
               start + size <= region.start + size_t{region.pages} * 0x1000;
    });
}

void expect_sound_handover(const kernel_report& report, uint32_t mode) {
    expect_kernel_runs(report, demo_kernel(), mode);
    EXPECT_EQ(report.number("r1"), 0xffffffff);
    EXPECT_EQ(report.number("address") % 0x200000, 0x8000);
    // With the kernel at 0x40008000, the 32 MiB from 0x40003000 must lie in a single region.
    EXPECT_TRUE(lies_in(report, loader_data, report.number("address") - 0x5000, 0x2000000));
    EXPECT_TRUE(lies_in(report, loader_data, report.number("r2"), 0x200000));

    const uint32_t size = report.number("orvex,uefi-mmap-size");
    const uint32_t stride = report.number("orvex,uefi-mmap-desc-size");
    const uint32_t snapshot = report.number("memory map table at");
    EXPECT_EQ(report.number("orvex,uefi-mmap-desc-ver"), 1);
    // The descriptors begin 24 bytes into the table, so the region must hold the map's size and
    // those 24 bytes.
    EXPECT_EQ(report.number("orvex,uefi-mmap-start"), snapshot + 24);
    EXPECT_TRUE(lies_in(report, acpi_reclaim, snapshot, size + 24));
    EXPECT_THAT(report.numbers("memory map table"),
                ElementsAre(size, stride, 1, testing::_, testing::Gt(size), testing::_));

    const std::vector<uint32_t> state = report.numbers("processor state");
    // The state comes in pairs, a mode word and then a control word, so the two moments start at 0
    // and 2.
    for (const size_t moment : {0UL, 2UL}) {
        EXPECT_EQ(state.at(moment) & PSR_MODE_MASK, mode);
        EXPECT_EQ(state.at(moment + 1) & SCTLR_M, SCTLR_M);
    }
    // A 64-bit address and a 64-bit size, both 0, are the entry that ends a reservation map.
    EXPECT_THAT(report.numbers("memreserve"), ElementsAre(0, 0, 0, 0));

    if (mode == PSR_MODE_SVC) {
        EXPECT_EQ(report.number("SecureBoot status and value"), 0) << "a runtime service";
    }
}
