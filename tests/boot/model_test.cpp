// The shipped image against the model of CP15 and the caches, which QEMU does not have.
#include "include/arm.h"
#include "include/layout.h"
#include "tests/support/device_tree.h"
#include "tests/support/machine.h"

#include <gmock/gmock.h>

namespace {

using enum cp15;
using testing::ElementsAreArray;

constexpr uint32_t ram = 0x80000000;
constexpr uint32_t destination = ram + KERNEL_OFFSET;
constexpr uint32_t machine_type = 0x1234;
constexpr uint32_t tag_list = 0x70000100;
constexpr uint32_t svc_masked = PSR_MODE_SVC | PSR_I | PSR_F;
constexpr uint32_t hyp_masked = PSR_MODE_HYP | PSR_A | PSR_I | PSR_F;

/// An odd size, so that the kernel ends within a word and a cache line.
const bytes& kernel() {
    static const bytes content = demo_kernel(3001);
    return content;
}

const boot_image& image() {
    static const boot_image packed = pack_kernel(kernel());
    return packed;
}

// A byte counts when it has left the data cache and an instruction fetch would see it. The kernel
// starts with its caches off, so a byte still held in a cache would be lost to it. An empty range
// passes.
bool is_in_memory(const machine& board, uint32_t start, size_t size) {
    for (uint32_t address = start; address < start + size; ++address) {
        if (!board.cp.cache.is_in_memory(address) || !board.cp.cache.is_fetchable(address)) {
            return false;
        }
    }
    return true;
}

// A failed ASSERT returns from this function alone, so the caller's own checks still run and may
// fail as a consequence; read the first failure first.
void expect_kernel_entered(machine& board, uint32_t from, uint32_t at, uint32_t r1, uint32_t r2) {
    ASSERT_EQ(board.run(from, at), machine::ending::arrived) << board.printed;
    EXPECT_EQ(board.printed, "Uncompressing Orvex... done, booting the kernel.\n");
    // The ARM boot convention: zero in r0, the machine type in r1 and the address of the tag list
    // or device tree in r2.
    EXPECT_THAT((std::array{board.reg(0), board.reg(1), board.reg(2)}),
                ElementsAreArray({0U, r1, r2}));
    EXPECT_TRUE(std::ranges::equal(board.memory(at, kernel().size()), kernel()));
    EXPECT_TRUE(is_in_memory(board, at, kernel().size()));
    // The MMU and the data cache have to be off at the kernel's entry. The instruction cache may
    // stay on, so its bit is not tested.
    EXPECT_EQ(board.cp.control() & (SCTLR_M | SCTLR_C), 0);

    // The unsigned subtraction checks both ends of the first range at once: a word just below the
    // translation table gives 0xfffffffc, which is far beyond the limit. The range runs from the
    // table, which ends where the kernel starts, to the kernel's last byte.
    const auto is_ours = [&](uint32_t address) {
        return address - (at - TRANSLATION_TABLE_SIZE) < TRANSLATION_TABLE_SIZE + kernel().size() ||
               (address >= board.address_of("data_start") &&
                address < board.address_of("scratch_arena_end"));
    };
    for (const uint32_t address : board.written) {
        ASSERT_TRUE(is_ours(address)) << "a stray write to " << hex(address);
    }
}

// Both registers are set before the run and must come out unchanged, although the unpacking code
// needs registers of its own.
void expect_plain_boot(machine& board, uint32_t at = destination, uint32_t r2 = tag_list) {
    board.set_reg(1, machine_type);
    board.set_reg(2, r2);
    expect_kernel_entered(board, board.base, at, machine_type, r2);
}

uint32_t kernel_end() {
    return destination + static_cast<uint32_t>(kernel().size());
}

/// Where the image's first byte would be after a move.
uint32_t moved_base(uint32_t load_address) {
    // The move starts at the 32-byte line that holds placement_check, and that line lands on a
    // 256-byte boundary behind the kernel. An end of 0x80008bb9 gives 0x800094b9, rounded down to
    // 0x80009400, so the gap is between 0x801 and 0x900 bytes. The same distance applied to the
    // load address gives the new base.
    const uint32_t first_moved = (load_address + image()["placement_check"]) & ~31U;
    return load_address + ((kernel_end() + 0x900) & ~0xffU) - first_moved;
}

class every_processor : public testing::TestWithParam<processor> {};

TEST_P(every_processor, unpacks_with_caches_on_and_leaves_them_clean) {
    const processor& cpu = GetParam();
    const struct {
        const char* what;
        uint32_t load_address;
        bool moves;
    } placements[] = {
        {"clear of the kernel", ram + 0x2000000, false},
        {"moving with the caches on", destination - 0x800, true},
        {"moving with the caches deferred", ram + 0x5004, true},
    };
    for (const auto& [what, load_address, moves] : placements) {
        SCOPED_TRACE(what);
        machine board(cpu, image(), load_address);
        // Worked out before the boot, which changes the control register. A bit that is in both
        // sets ends up cleared, because the clearing comes last.
        const uint32_t while_on =
            (board.cp.control() | cpu.family.enabled_bits) & ~cpu.family.cleared_bits;

        expect_plain_boot(board);
        EXPECT_EQ(board.base, moves ? moved_base(load_address) : load_address);
        EXPECT_EQ(board.mode_and_masks(), svc_masked);
        // The kernel gets the value from the cached phase without the family's disabled bits, not
        // the value from before the boot.
        EXPECT_EQ(board.cp.control(), while_on & ~cpu.family.disabled_bits);
        EXPECT_EQ(board.cp.control_while_cached, while_on);
        // A processor that has no operation to invalidate its TLBs is excused; the others must not
        // hand over stale translations.
        EXPECT_FALSE(cpu.family.accepts.contains(invalidate_tlbs) && board.cp.tlbs_hold_entries);
        // The kernel's first byte goes through the cache exactly if the family's way of control is
        // known. An unknown processor has to unpack as well, just without caches.
        EXPECT_EQ(board.cp.cached_stores.contains(destination),
                  cpu.family.control != memory_control::unknown);
    }
}

// The processor's name becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(model, every_processor,
                         testing::ValuesIn(all_processors().begin(), all_processors().end()),
                         [](const auto& row) { return std::string(row.param.name); });

// Each limit is tried at the last address that needs no move and again one word closer to the
// kernel, where the image must move.
TEST(placement, the_image_moves_exactly_when_it_must) {
    // The image may lose what lies ahead of finish_setup_and_unpack, so this label, not the
    // image's start, has to clear the kernel. The kernel's odd end is rounded up to a word first:
    // an end of 0x80008bb9 gives 0x80008bbc.
    const uint32_t lowest_above = ((kernel_end() + 3) & ~3U) - image()["finish_setup_and_unpack"];
    // A destination 2 MiB higher leaves room for an image below the kernel. The probe arrives at
    // it through the device tree, whose memory node starts at ram + 0x200000.
    const uint32_t high_destination = ram + 0x200000 + KERNEL_OFFSET;
    // Here the arena's end touches the start of the 16 KiB translation table below the kernel.
    const uint32_t highest_below = high_destination - 0x4000 - image()["scratch_arena_end"];
    const bytes high_ram = make_tree(1, 1, {memory_node({ram + 0x200000, 0x1000000})});

    for (const uint32_t nudge : {0U, 4U}) {
        machine above(processor_named("cortex_a9"), image(), lowest_above - nudge);
        expect_plain_boot(above);
        EXPECT_EQ(above.base, nudge == 0 ? lowest_above : moved_base(lowest_above - nudge));

        machine below(processor_named("cortex_a9"), image(), highest_below + nudge);
        below.put(tag_list, high_ram);
        expect_plain_boot(below, high_destination);
        // This checks merely whether the image moved, since moved_base reckons with the ordinary
        // destination and would give a wrong address here.
        EXPECT_EQ(below.base == highest_below + nudge, nudge == 0);
    }
}

// A processor ignores writes to the mode bits from user mode, so that mode needs another way out
// than FIQ mode does. The board starts with interrupts unmasked, hence the masks found at the end
// were set by the image.
TEST(modes, user_and_fiq_mode_become_svc_mode) {
    for (const uint32_t mode : {uint32_t{PSR_MODE_USR}, uint32_t{PSR_MODE_FIQ}}) {
        machine board(processor_named("sa1110"), image(), ram + 0x100000);
        board.set_mode(mode);
        expect_plain_boot(board);
        EXPECT_EQ(board.mode_and_masks(), svc_masked);
    }
}

// The first row has no system registers for the interrupt controller, so both of its registers
// keep their values. In the second, 0x100 gains the bits 0x9 and ich_hcr is cleared. In the third,
// bit 0 cannot be set: icc_hsre reads back as 0x108, and ich_hcr must then stay untouched.
TEST(modes, hyp_mode_is_neutral_and_regained_after_a_move) {
    const struct {
        uint32_t id_pfr1;
        uint32_t held_bits;
        uint32_t icc_hsre;
        uint32_t ich_hcr;
    } interrupt_controllers[] = {
        {0, 0, 0x100, 0xff}, {1 << 28, 0, 0x109, 0}, {1 << 28, 1, 0x108, 0xff}};

    for (const auto& gic : interrupt_controllers) {
        // The kernel lands on the first place of the HYP vectors.
        machine board(processor_named("cortex_a15"), image(),
                      destination - image()["hyp_call_vectors"]);
        board.set_mode(PSR_MODE_HYP);
        // A reference to the board's own registers, so the same name sets them up before the boot
        // and reads the results after it.
        std::map<cp15, uint32_t>& registers = board.cp.registers;
        for (const cp15 name : {hcr, hcptr, hstr, hdcr, ich_hcr}) {
            registers[name] = 0xff;
        }
        registers[hsctlr] = SCTLR_TE;
        registers[sctlr] = 0x180180;
        registers[id_pfr1] = gic.id_pfr1;
        registers[icc_hsre] = 0x100;
        board.cp.read_only_bits[icc_hsre] = gic.held_bits;

        expect_plain_boot(board);
        EXPECT_EQ(board.mode_and_masks(), hyp_masked);
        // Other registers may hold anything. The trap registers lose their bits, hdcr keeps its
        // low five, and the virtual ID registers have to repeat the real ones, or a kernel below
        // HYP mode would read a wrong processor ID.
        EXPECT_THAT(registers,
                    testing::IsSupersetOf(std::map<cp15, uint32_t>{{hcr, 0},
                                                                   {hcptr, 0},
                                                                   {hstr, 0},
                                                                   {hsctlr, 0},
                                                                   {hdcr, 0x1f},
                                                                   {sctlr, 0x405038},
                                                                   {vpidr, registers[midr]},
                                                                   {vmpidr, registers[mpidr]},
                                                                   {icc_hsre, gic.icc_hsre},
                                                                   {ich_hcr, gic.ich_hcr}}));
    }
}

// The steps share one board and depend on their order: prepare_hyp_mode installs the vectors, the
// restart leaves the board in HYP mode for the HVC that must halt, and the last call replaces the
// vectors.
TEST(modes, hyp_calls) {
    constexpr uint32_t elsewhere = ram + 0x400000;
    constexpr uint32_t hvc_0 = 0xe1400070;
    machine board(processor_named("cortex_a15"), image(), ram);
    board.set_mode(PSR_MODE_HYP);
    board.call("prepare_hyp_mode");
    board.set_mode(svc_masked);
    board.put(elsewhere, to_bytes({hvc_0}));

    // Call number 2 must be answered with 0x0badca11, and the caller goes on behind its HVC in the
    // mode it had, with the vectors still in place.
    board.set_reg(0, 2);
    ASSERT_EQ(board.run(elsewhere, elsewhere + 4), machine::ending::arrived);
    EXPECT_EQ(board.reg(0), 0x0badca11);
    EXPECT_EQ(board.cp.registers[hvbar], board.address_of("hyp_call_vectors"));
    EXPECT_EQ(board.mode_and_masks(), svc_masked);

    board.set_reg(0, elsewhere + 0x100);
    // Run to the target instead of called, because the restart does not come back to its caller.
    ASSERT_EQ(board.run(board.address_of("hyp_call_restart_at"), elsewhere + 0x100),
              machine::ending::arrived);
    EXPECT_EQ(board.mode_and_masks(), hyp_masked);
    // An HVC from HYP mode itself enters the vector at offset 8, not the one at 0x14 that serves
    // the lower modes, and that one halts.
    EXPECT_EQ(board.run(elsewhere, elsewhere + 4), machine::ending::halted) << "HVC in HYP mode";

    board.set_mode(svc_masked);
    EXPECT_EQ(board.call("hyp_call_set_vector_base", {elsewhere + 0x200}), 0);
    // The new vector base is elsewhere + 0x200, and an HVC from SVC mode enters the table at
    // offset 0x14, hence 0x214.
    EXPECT_EQ(board.run(elsewhere, elsewhere + 0x214), machine::ending::arrived);
}

// Sections are 1 MiB, and the ranges include both ends. The window has 256 sections, 0x800 to
// 0x8ff in the first row, and stops at 0xfff where it would pass 4 GiB. Code outside it gets the
// section it runs in and the next one, in case it crosses the boundary. The table itself needs 16
// KiB alignment: a destination of 0x80009000 less 0x4000 is 0x80005000, rounded down to
// 0x80004000.
TEST(translation_table, maps_the_window_and_the_code) {
    const struct {
        const char* cpu;
        uint32_t destination;
        uint32_t load_address;
        uint32_t table;
        uint32_t attributes;
        std::vector<std::pair<uint32_t, uint32_t>> cached_sections;
    } cases[] = {
        {"sa1110", 0x80009000, 0x80100000, 0x80004000, 0xc1e, {{0x800, 0x8ff}}},
        {"fa526", 0x80348000, 0x80400000, 0x80344000, 0xc1e, {{0x804, 0x903}}},
        {"cortex_a9", 0x80008000, 0x00010000, 0x80004000, 0xc0e, {{0, 1}, {0x800, 0x8ff}}},
        // A section boundary inside the start code
        {"cortex_a9", 0x80008000, 0x001fef00, 0x80004000, 0xc0e, {{1, 2}, {0x800, 0x8ff}}},
        // A window that would pass 4 GiB, and code in the last section
        {"cortex_a9", 0xf0008000, 0xf0100000, 0xf0004000, 0xc0e, {{0xf00, 0xfff}}},
        {"cortex_a9", 0xf8008000, 0xfff00000, 0xf8004000, 0xc0e, {{0xf80, 0xfff}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(hex(row.destination) + " " + hex(row.load_address));
        machine board(processor_named(row.cpu), image(), row.load_address);
        // caches_enable takes the kernel's destination in r4 and derives the table's place from
        // it.
        board.set_reg(4, row.destination);
        board.call("caches_enable");

        EXPECT_EQ(board.cp.registers[ttbr0], row.table);
        // One recorded store for each of the 4096 entries, and none elsewhere, not even on the
        // stack.
        EXPECT_EQ(board.written.size(), 4096);
        for (uint32_t section = 0; section < 4096; ++section) {
            const bool cached = std::ranges::any_of(row.cached_sections, [&](const auto& range) {
                return range.first <= section && section <= range.second;
            });
            // Each section maps to itself. For the Cortex-A9, section 0x800 gives 0x80000c0e and
            // section 0x900 gives 0x90000c12, which lacks the cacheable and bufferable bits.
            ASSERT_EQ(board.word(row.table + section * 4),
                      section << 20 | (cached ? row.attributes : 0xc12));
        }
    }
}

// The start is rounded down to a 64-byte line and the end is exclusive: 0x80008010 to 0x80008041
// touches the lines at 0x80008000 and 0x80008040. An empty range cleans nothing on a line
// boundary, but one line at 0x1004. The second row needs an unsigned comparison, and in the last
// row the next line wraps to 0, where the loop has to stop.
TEST(armv7_clean, takes_just_the_lines_of_its_range) {
    const struct {
        uint32_t start;
        uint32_t end;
        uint32_t first_line;
        uint32_t lines;
    } cases[] = {
        {0x80008010, 0x80008041, 0x80008000, 2},
        {0x7fffffc0, 0x80000040, 0x7fffffc0, 2},
        {0x1000, 0x1000, 0x1000, 0},
        {0x1004, 0x1004, 0x1000, 1},
        {0xffffffc0, 0xffffffff, 0xffffffc0, 1},
    };
    for (const auto& [start, end, first_line, lines] : cases) {
        machine board(processor_named("cortex_a15"), image(), ram + 0x100000);
        // The extra lines are one dirty neighbour on each side, which must stay dirty. In the last
        // row the upper one wraps round to address 0.
        for (uint32_t line = 0; line < lines + 2; ++line) {
            board.cp.cache.write(first_line - 64 + line * 64);
        }
        board.set_reg(4, destination);
        board.call("caches_clean_range", {start, end});
        for (uint32_t line = 0; line < lines + 2; ++line) {
            EXPECT_EQ(board.cp.cache.is_in_memory(first_line - 64 + line * 64),
                      line != 0 && line <= lines)
                << hex(start) << " line " << line;
        }
    }
}

// Unlike a plain boot, the handoff keeps the masks that firmware set in SVC mode: the rows with
// PSR_F alone end with PSR_F alone.
TEST(uefi_handoff, from_each_state_that_firmware_may_leave) {
    constexpr uint32_t tree = ram + 0x3000020;
    constexpr uint32_t tree_size = 0x1234;
    constexpr uint32_t mapped = SCTLR_M | SCTLR_C | SCTLR_I;
    const struct {
        uint32_t mode;
        uint32_t control;
        uint32_t kernel_mode;
    } states[] = {
        {PSR_MODE_HYP, mapped | SCTLR_TE, hyp_masked},
        {PSR_MODE_HYP, 0, hyp_masked},
        {PSR_MODE_SVC | PSR_F, mapped, PSR_MODE_SVC | PSR_F},
        {PSR_MODE_SVC | PSR_F, 0, PSR_MODE_SVC | PSR_F},
    };
    for (const auto& [mode, control, kernel_mode] : states) {
        SCOPED_TRACE(hex(mode) + " " + hex(control));
        machine board(processor_named("cortex_a15"), image(), ram + 0x4000000);
        board.set_mode(mode);
        board.cp.control() = control;
        board.cp.on_firmware_mapping = control != 0;
        if (board.cp.on_firmware_mapping) {
            // Image and tree now sit partly in the cache and not in memory. The handoff has to
            // clean them before it turns the caches off, or it would go on with stale code and
            // pass on a stale tree.
            board.cp.cache.leave_short_of_memory(board.base, board.address_of("data_end"));
            board.cp.cache.leave_short_of_memory(tree, tree + tree_size);
        }
        board.set_reg(0, destination);
        board.set_reg(1, tree);
        board.set_reg(2, tree_size);

        // The handoff takes destination, tree and tree size in r0 to r2. The kernel gets the tree
        // in r2 and 0xffffffff in place of a machine type.
        expect_kernel_entered(board, board.address_of("uefi_handoff_entry"), destination,
                              0xffffffff, tree);
        EXPECT_EQ(board.mode_and_masks(), kernel_mode);
        EXPECT_TRUE(is_in_memory(board, tree, tree_size));
        EXPECT_TRUE(board.cp.cached_stores.contains(destination));
        // The last entry of a table would lie just below the destination. On the firmware's
        // mapping the image must unpack without building one; with the caches off it needs its
        // own.
        EXPECT_EQ(board.written.contains(destination - 4), control == 0) << "a table of its own";
    }
}

TEST(uefi_entry, refuses_a_core_that_cannot_run_the_stub) {
    for (const char* name : {"arm926", "arm1176"}) {
        machine board(processor_named(name), image(), ram);
        // The value is EFI_UNSUPPORTED on a 32-bit platform: the top bit marks an error and 3 is
        // its number.
        EXPECT_EQ(board.call("uefi_entry_gate"), 0x80000003) << name;
    }
}

// Memory starts at 0x40100000, which is rounded up to the next multiple of 2 MiB, 0x40200000. A
// tree that is not 8-byte aligned, even one at offset 4, is refused, and the guess of 0 comes
// back.
TEST(probe, runs_with_no_global_data_and_no_misaligned_read) {
    const bytes tree = make_tree(2, 2, {{"soc", {}, {memory_node({0, 0x40100000, 1, 0})}}});
    for (const uint32_t misalignment : {0U, 1U, 2U, 4U}) {
        machine board(processor_named("sa1110"), image(), ram);
        board.put(tag_list + misalignment, tree);
        EXPECT_EQ(board.call("find_memory_start", {0, tag_list + misalignment}),
                  misalignment == 0 ? 0x40200000 : 0);
        for (const uint32_t address : board.written) {
            // The unsigned difference rejects addresses on both sides of the stack, so a write to
            // global data below bss_end fails too.
            ASSERT_LT(address - board.address_of("bss_end"), STACK_SIZE);
        }
    }
}

TEST(stack, holds_the_probe_and_the_decoder) {
    machine probe(processor_named("sa1110"), image(), ram);
    // The usable range starts at 0 and is 0x80000000 long, so it contains the whole memory node
    // and leaves the result alone. It is there to take the probe through the code for that
    // property as well.
    probe.put(tag_list, make_tree(1, 1,
                                  {{"chosen", {cells("orvex,usable-memory-range", {0, ram})}},
                                   memory_node({0x40000000, 0x1000000})}));
    EXPECT_EQ(probe.call("find_memory_start", {0, tag_list}), 0x40000000);

    machine decoder(processor_named("sa1110"), image(), ram + 0x100000);
    expect_plain_boot(decoder);

    std::cout << "deepest stack: probe " << probe.deepest_stack << " bytes, decoder "
              << decoder.deepest_stack << " bytes\n";
    for (const uint32_t depth : {probe.deepest_stack, decoder.deepest_stack}) {
        // A depth of zero would mean that nothing was measured, so it fails as well.
        EXPECT_THAT(depth, testing::AllOf(testing::Gt(0U), testing::Le(STACK_SIZE)));
    }
}

std::string halt_text(const std::string& message) {
    return "\n\n" + message + "\n\n -- System halted";
}

// The board either halts or arrives at the destination, so the halt shows that the kernel was not
// entered. A size word that is 5 too small makes the decoder run out of room, which is reported as
// corruption like a damaged or shortened stream.
TEST(halt, a_bad_payload_never_reaches_the_kernel) {
    const auto compress = [](const command_line& options) {
        return to_bytes(run_program(command_line{"xz", "--stdout"} + options +
                                    command_line{write_temporary("kernel", kernel())}));
    };
    // The stream is taken by value, so the good one stays intact for the rows that follow. An
    // offset outside it throws instead of changing other memory.
    const auto flipped = [](bytes stream, size_t offset) {
        stream.at(offset) ^= 0x10;
        return stream;
    };
    // These settings are the ones that the decoder supports, so the damage done to a copy is the
    // sole cause of its failure.
    const bytes good = compress({"--check=crc32", "--arm", "--lzma2"});
    const auto size = static_cast<uint32_t>(kernel().size());
    const std::string corrupt = "XZ-compressed data is corrupt";
    const std::string unsupported =
        "Input was encoded with settings that are not supported by this XZ decoder";
    const struct {
        bytes stream;
        uint32_t size_word;
        std::string message;
    } cases[] = {
        {flipped(good, 1), size, "Input is not in the XZ format (wrong magic bytes)"},
        {flipped(good, good.size() / 2), size, corrupt},
        {bytes(good.begin(), good.end() - 100), size, corrupt},
        {good, size - 5, corrupt},
        {compress({"--check=crc64"}), size, unsupported},
        {compress({"--check=crc32", "--armthumb", "--lzma2"}), size, unsupported},
    };
    for (const auto& [stream, size_word, message] : cases) {
        bytes payload = stream;
        // The size word follows the stream directly, as in a packed image, and tells the decoder
        // how much room the output has.
        append(payload, to_bytes({size_word}));
        const boot_image bad = link_payload(payload);
        machine board(processor_named("arm926"), bad, ram + 0x100000);
        board.set_reg(2, 0);

        EXPECT_EQ(board.run(board.base, destination), machine::ending::halted);
        EXPECT_EQ(board.printed, "Uncompressing Orvex..." + halt_text(message));
        // The first byte behind the room. With the size word that is 5 too small, this is where an
        // unchecked decoder would go on writing.
        EXPECT_FALSE(board.cp.cached_stores.contains(destination + size_word));
    }
}

// The run starts right at the hook, so the start code has corrected no addresses and set no stack
// pointer. The hook must find its message relative to its own position, and the test has to supply
// the stack.
TEST(halt, the_hooks_work_before_the_table_is_corrected) {
    for (const auto& [hook, message] :
         {std::pair{"on_division_by_zero", "Attempting division by 0!"},
          std::pair{"on_buffer_overflow", "detected buffer overflow"}}) {
        machine board(processor_named("cortex_a15"), image(), ram);
        board.set_reg(13, ram + 0x100000);
        EXPECT_EQ(board.run(board.address_of(hook), destination - 4), machine::ending::halted);
        EXPECT_EQ(board.printed, halt_text(message));
    }
}

} // namespace
