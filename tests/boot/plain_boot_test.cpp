// The shipped image, started in QEMU as a plain boot loader would start it.
#include "include/arm.h"
#include "include/layout.h"
#include "tests/support/device_tree.h"
#include "tests/support/image.h"
#include "tests/support/kernel_checks.h"

#include <algorithm>

namespace {

constexpr uint32_t machine_type = 0x1234;

struct board {
    std::string name;
    command_line options;
    uint32_t ram;
    uint32_t mode = PSR_MODE_SVC;
    uint32_t control_bits = SCTLR_I | SCTLR_RR; ///< What caches_enable leaves as its trace.
};

const board boards[] = {
    {"sa1110", {"-M", "collie"}, 0xc0000000},
    {"arm925t", {"-M", "sx1"}, 0x10000000},
    {"arm926", {"-M", "versatilepb", "-m", "256"}, 0},
    {"arm946", {"-M", "integratorcp", "-cpu", "arm946"}, 0, PSR_MODE_SVC, SCTLR_I},
    {"pxa270", {"-M", "integratorcp", "-cpu", "pxa270"}, 0},
    {"arm1136", {"-M", "realview-eb", "-cpu", "arm1136-r2"}, 0, PSR_MODE_SVC, SCTLR_I | SCTLR_U},
    {"arm1176", {"-M", "realview-eb", "-cpu", "arm1176"}, 0, PSR_MODE_SVC, SCTLR_I | SCTLR_U},
    {"cortex_a9", {"-M", "vexpress-a9"}, 0x60000000},
    {"cortex_a15", {"-M", "virt", "-cpu", "cortex-a15", "-m", "256"}, 0x40000000},
    {"cortex_a15_hyp",
     {"-M", "virt,virtualization=on", "-cpu", "cortex-a15"},
     0x40000000,
     PSR_MODE_HYP,
     0},
    {"cortex_a15_hyp_gic3",
     {"-M", "virt,virtualization=on,gic-version=3", "-cpu", "cortex-a15"},
     0x40000000,
     PSR_MODE_HYP,
     0},
};

const board& board_named(std::string_view name) {
    return *std::ranges::find(boards, name, &board::name);
}

void expect_plain_entry(const kernel_report& report, const board& target, const bytes& kernel,
                        uint32_t ram) {
    expect_kernel_runs(report, kernel, target.mode);
    EXPECT_EQ(report.number("address"), ram + KERNEL_OFFSET);
    const uint32_t masks = PSR_I | PSR_F | (target.mode == PSR_MODE_HYP ? PSR_A : 0);
    EXPECT_EQ(report.number("cpsr") & masks, masks);
    EXPECT_EQ(report.number("control") & target.control_bits, target.control_bits);
}

/// Starts the image from `address` with r2 pointing at `tree`, and expects RAM to begin at `ram`.
void expect_boot(const board& target, const bytes& kernel, const boot_image& image,
                 uint32_t address, uint32_t ram,
                 const bytes& tree = to_bytes({2, 0x54410001, 0, 0})) {
    const uint32_t loader = target.ram + 0x7ff0000;
    const uint32_t r2 = loader + 0x100;
    const kernel_report report =
        boot_in_qemu(target.options + load_at(address, image.content) + load_at(r2, tree) +
                     jump_from(loader, address, 0xdeadbeef, machine_type, r2));
    SCOPED_TRACE(report.evidence);
    expect_plain_entry(report, target, kernel, ram);
    EXPECT_EQ(report.number("r1"), machine_type);
    EXPECT_EQ(report.number("r2"), r2);
}

class every_board : public testing::TestWithParam<board> {};

TEST_P(every_board, boots_from_the_emulators_own_loader) {
    // The loader puts the image 0x8000 above the kernel's start, so only the big kernel moves it.
    for (const bytes& kernel : {demo_kernel(), demo_kernel(300'001)}) {
        const kernel_report report =
            boot_in_qemu(GetParam().options + command_line{"-kernel", pack_kernel(kernel).path});
        SCOPED_TRACE(report.evidence);
        expect_plain_entry(report, GetParam(), kernel, GetParam().ram);
    }
}

INSTANTIATE_TEST_SUITE_P(qemu, every_board, testing::ValuesIn(boards),
                         [](const auto& row) { return row.param.name; });

class every_size : public testing::TestWithParam<uint32_t> {};

TEST_P(every_size, boots_from_below_across_and_above_the_kernel) {
    const uint32_t size = GetParam();
    const bytes kernel = demo_kernel(size);
    const boot_image image = pack_kernel(kernel);
    const uint32_t end = KERNEL_OFFSET + size;
    const uint32_t lowest_above = (end + 3) / 4 * 4 - image["finish_setup_and_unpack"];

    for (const uint32_t address : {0U, KERNEL_OFFSET - 0x3fecU, KERNEL_OFFSET + size / 8 * 4,
                                   lowest_above - 4, lowest_above, 0x4000000U}) {
        expect_boot(board_named("arm926"), kernel, image, address, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(qemu, every_size, testing::Values(1024, 100'003, 30 << 20),
                         testing::PrintToStringParamName());

TEST(qemu, hyp_mode_reaches_the_kernel_with_and_without_a_move) {
    const board& target = board_named("cortex_a15_hyp");
    const bytes kernel = demo_kernel(100'000);
    const boot_image image = pack_kernel(kernel);

    // The first place lies wholly under the kernel. The board keeps a tree of its own at the start
    // of RAM.
    const uint32_t ram = target.ram + 0x200000;
    const bytes tree = make_tree(1, 1, {memory_node({ram, 0x4000000})});
    for (const uint32_t address : {ram + KERNEL_OFFSET + 0x20, ram + 0x2000000}) {
        expect_boot(target, kernel, image, address, ram, tree);
    }
}

TEST(qemu, a_device_tree_moves_the_start_of_ram) {
    const bytes kernel = demo_kernel(100'000);
    const boot_image image = pack_kernel(kernel);

    for (const char* name : {"sa1110", "cortex_a15"}) {
        const board& target = board_named(name);
        const uint32_t ram = target.ram + 0x600000;
        const bytes tree = make_tree(2, 2, {memory_node({0, ram - 0x100000, 0, 0x4000000})});
        const uint32_t highest_below =
            ram + KERNEL_OFFSET - TRANSLATION_TABLE_SIZE - image["scratch_arena_end"];
        for (const uint32_t address : {target.ram + 0x200000, highest_below, highest_below + 4}) {
            expect_boot(target, kernel, image, address, ram, tree);
        }
    }
}

} // namespace
