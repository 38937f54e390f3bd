/*
 * Executes a boot image with Unicorn, whose hooks hand control back to this model. Ahead of an
 * instruction, step() checks the rules for running code and carries out mode and CP15 instructions
 * itself, then moves the pc past them; the rest is left to Unicorn. Loads and stores go through
 * access() to the cache model in cp. What a hook throws is kept in fault_ until run() can rethrow
 * it. Addresses in the image are offsets from base, which changes when the image moves itself.
 */
#include "tests/support/machine.h"

#include "include/arm.h"
#include "include/layout.h"

#include <algorithm>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr size_t address_space = size_t{1} << 32;
constexpr uint64_t step_limit = 20'000'000;
// What call() puts in lr. Reaching it only means that the routine has returned, so step() does not
// report it to cp as a fetch.
constexpr uint32_t return_address = 0xeeee0000;
constexpr uint32_t flag_bits = 0xf0000000;
constexpr uint32_t sp = 13;
constexpr uint32_t lr = 14;
constexpr uint32_t pc = 15;

// The offset field holds -2 words and the pc reads as 8 bytes ahead, so 8 - 8 leads back to the
// same instruction.
constexpr uint32_t branch_to_itself = 0xeafffffe;
constexpr uint32_t semihosting_enter_svc = 0x17;

// R0 to R12 are consecutive in Unicorn's enumeration, but the other three are not, so 14 becomes
// special[1].
int unicorn_register(uint32_t number) {
    constexpr int special[] = {UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC};
    return number < sp ? UC_ARM_REG_R0 + static_cast<int>(number) : special[number - sp];
}

/// Nearly all run as ARMv4, which has no BX. These two also stand for UEFI before ARMv7, which has.
int unicorn_model(const processor& cpu) {
    if (cpu.has_thumb_2) {
        return UC_CPU_ARM_CORTEX_A15;
    }
    const bool has_bx = cpu.name == "arm926" || cpu.name == "arm1176";
    return has_bx ? UC_CPU_ARM_926 : UC_CPU_ARM_SA1100;
}

void check(uc_err result) {
    if (result != UC_ERR_OK) {
        throw std::runtime_error(uc_strerror(result));
    }
}

} // namespace

/// Unicorn does not free its bitmaps of rewritten code.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libunicorn";
}

// The processor and the image are kept by reference and must outlive the machine. The function
// given to cp reads ram_, which is initialised after cp, so it must not be called before this
// constructor's body. Routines are listed by offset and not by address, which keeps the list valid
// after a move. The 4 GiB are reserved as address space only; pages take up memory once they are
// touched.
machine::machine(const processor& cpu, const boot_image& image, uint32_t load_address)
    : base(load_address), cp(cpu, [this](uint32_t address) { return word(address); }), cpu_(cpu),
      image_(image),
      ram_(static_cast<uint8_t*>(mmap(nullptr, address_space, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))),
      status_(PSR_MODE_SVC),
      kept_by_routine_{{image["caches_enable"], {4, 5, 7, 8, sp}},
                       {image["caches_disable"], {4, 5, 6, 7, 8, 10, 11, sp}},
                       {image["caches_clean_range"], {4, 5, 6, 7, 8, sp}},
                       {image["prepare_hyp_mode"], {0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 12, sp}}},
      print_character_(image["print_character"]) {
    require(ram_ != MAP_FAILED, "no room for the machine's memory", 0);
    check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine_));
    check(uc_ctl_set_cpu_model(engine_, unicorn_model(cpu)));
    // The halves start at 0 and at 0x80000000. Both lie in the one block at ram_, so memory() and
    // put() work on the same bytes as the emulated program.
    for (const size_t half : {size_t{0}, address_space / 2}) {
        check(uc_mem_map_ptr(engine_, half, address_space / 2, UC_PROT_ALL, ram_ + half));
    }
    uc_hook hook = 0;
    // A range from 1 to 0 ends before it begins, by which Unicorn understands all addresses.
    check(uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_instruction), this,
                      1, 0));
    check(uc_hook_add(engine_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                      reinterpret_cast<void*>(on_access), this, 1, 0));

    // Nothing may count on what registers or the memory behind the file hold.
    for (uint32_t number = 0; number < pc; ++number) {
        // r2 gets 0xbad00201, for example. The values differ, so a mix-up shows, and they are odd,
        // so a word access straight through one fails as misaligned.
        set_reg(number, 0xbad00001 + number * 0x100);
    }
    // The fill has to come before put(), since it covers the image's own bytes too.
    std::ranges::fill(memory(base, image["scratch_arena_end"]), 0xa5);
    put(base, image.content);
}

machine::~machine() {
    // The engine's memory map points into ram_, so the engine must go first.
    uc_close(engine_);
    munmap(ram_, address_space);
}

machine::ending machine::run(uint32_t from, uint32_t until) {
    until_ = until;
    ending_.reset();
    // The end address is a mere formality, as step() compares the pc with until_ and stops the
    // engine.
    const uc_err result = uc_emu_start(engine_, from, 0xffffffff, 0, 0);
    // A stop from a hook looks like success to Unicorn, so its result cannot tell a fault from an
    // arrival.
    if (fault_) {
        std::rethrow_exception(fault_);
    }
    // Without an ending, Unicorn gave up by itself, for example on an instruction that this model
    // of processor lacks.
    require(ending_.has_value(), uc_strerror(result), pc_);
    return *ending_;
}

// Arguments fill the registers from r0 upwards. Four is the limit: a fifth would land in r4, while
// the procedure call standard puts it on the stack. Registers that get no argument keep what the
// last run left in them.
uint32_t machine::call(const std::string& symbol, std::initializer_list<uint32_t> arguments) {
    for (uint32_t number = 0; const uint32_t argument : arguments) {
        set_reg(number++, argument);
    }
    set_reg(sp, address_of("stack_top"));
    set_reg(lr, return_address);
    require(run(address_of(symbol), return_address) == ending::arrived, "halted", pc_);
    return reg(0);
}

uint32_t machine::reg(uint32_t number) const {
    uint32_t value = 0;
    check(uc_reg_read(engine_, unicorn_register(number), &value));
    return value;
}

void machine::set_reg(uint32_t number, uint32_t value) {
    check(uc_reg_write(engine_, unicorn_register(number), &value));
}

void machine::set_mode(uint32_t mode_and_masks) {
    // This must happen while status_ still holds the old mode, under which sp and lr are filed. A
    // mode that is entered for the first time finds 0 in both.
    banks_[mode()] = {reg(sp), reg(lr)};
    // FIQ mode has its own r8 to r12. They change places only if exactly one of the old and new
    // modes is FIQ; r9, for instance, trades with element 1.
    if ((mode() == PSR_MODE_FIQ) != ((mode_and_masks & PSR_MODE_MASK) == PSR_MODE_FIQ)) {
        for (uint32_t number = 8; number < sp; ++number) {
            set_reg(number, std::exchange(other_fiq_bank_.at(number - 8), reg(number)));
        }
    }
    status_ = mode_and_masks & ~flag_bits;
    set_reg(sp, banks_[mode()].sp);
    set_reg(lr, banks_[mode()].lr);
    cp.in_hyp = mode() == PSR_MODE_HYP;
}

void machine::put(uint32_t address, const bytes& content) const {
    std::ranges::copy(content, ram_ + address);
}

uint32_t machine::mode() const {
    return status_ & PSR_MODE_MASK;
}

uint32_t machine::flags() const {
    uint32_t cpsr = 0;
    check(uc_reg_read(engine_, UC_ARM_REG_CPSR, &cpsr));
    return cpsr & flag_bits;
}

void machine::stop(ending how) {
    ending_ = how;
    uc_emu_stop(engine_);
}

/// An exception must not pass through Unicorn.
void machine::guarded(const std::function<void()>& action) {
    try {
        // Once a fault is recorded, later hooks do nothing, so the first fault is the one
        // reported.
        if (!fault_) {
            action();
        }
    } catch (const std::exception& fault) {
        fault_ = std::make_exception_ptr(std::runtime_error(
            std::string(fault.what()) + ", at offset " + hex(pc_ - base) + " of the image"));
        uc_emu_stop(engine_);
    }
}

void machine::on_instruction(uc_engine*, uint64_t address, uint32_t /*size*/, void* self) {
    auto& that = *static_cast<machine*>(self);
    // This stays in place for the accesses of the same instruction, so a fault in access() also
    // names the right offset.
    that.pc_ = static_cast<uint32_t>(address);
    that.guarded([&] { that.step(); });
}

void machine::on_access(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t /*value*/,
                        void* self) {
    auto& that = *static_cast<machine*>(self);
    const auto at = static_cast<uint32_t>(address);
    const auto length = static_cast<uint16_t>(size);
    that.guarded([&that, at, length, is_write = type == UC_MEM_WRITE] {
        that.access(is_write, at, length);
    });
}

void machine::access(bool is_write, uint32_t address, uint32_t size) {
    // A word at 0x1002 fails here, as 0x1002 % 4 is 2, but a halfword there passes.
    require(address % size == 0, "a misaligned access", address);
    if (!is_write) {
        return cp.load(address);
    }
    cp.store(address);
    // Code is looked up by whole words, so a byte stored at 0x8003 marks 0x8000.
    written.insert(address & ~3U);
    // The subtraction is unsigned: with sp above stack_top it wraps to a huge number, and the
    // limit rejects that like an sp that points elsewhere.
    if (const uint32_t depth = address_of("stack_top") - reg(sp); depth < SCRATCH_ARENA_SIZE) {
        deepest_stack = std::max(deepest_stack, depth);
    }
}

void machine::step() {
    // The count runs on over all runs of one machine and does not restart with run().
    require(++steps_ < step_limit, "still running after this many steps", step_limit);
    if (pc_ != return_address) {
        cp.fetch(pc_);
    }
    if (written.contains(pc_)) { // The kernel's first instruction, or the moved copy's.
        cp.check_nothing_pending();
    }
    // This comes before the test for arrival. In call() the return address is also until_, and
    // stopping first would skip the comparison of the registers.
    watch_contracts();

    const uint32_t instruction = word(pc_);
    // Arrival has to be noticed before follow_move(), which would take a kernel's first word, just
    // written by the image, for the moved copy or for overwritten code.
    if (pc_ == until_) {
        return stop(ending::arrived);
    }
    if (instruction == branch_to_itself) {
        return stop(ending::halted);
    }
    follow_move();
    // By now follow_move() has corrected base, so this also matches in the moved copy.
    if (pc_ == base + print_character_) {
        printed += static_cast<char>(reg(0));
    }
    next_pc_ = pc_ + 4;
    // emulate() may have redirected next_pc_, as ERET and HVC do. Writing the pc in the hook makes
    // Unicorn continue there without executing the instruction itself.
    if (emulate(instruction)) {
        set_reg(pc, next_pc_);
    }
}

/// The first instruction to run from written memory is the moved copy's placement_check.
void machine::follow_move() {
    if (!has_moved_ && written.contains(pc_)) {
        has_moved_ = true;
        // If placement_check has offset 0x40 and runs at 0x90000040, the image is now at
        // 0x90000000. The set is then emptied, or the copy's own words would count as overwritten
        // code; from here on it collects only what is stored after the jump.
        base = pc_ - image_["placement_check"];
        written.clear();
    }
    require(!written.contains(pc_), "running code has been overwritten", pc_);
}

void machine::watch_contracts() {
    // A return is settled before a new entry is looked for, since both may happen at one address.
    // Only one call is watched at a time: a listed routine entered before the return replaces the
    // one being watched.
    if (pending_return_ && pending_return_->address == pc_) {
        for (const auto& [number, value] : pending_return_->kept) {
            require(reg(number) == value, "a routine changed a register that it must keep", number);
        }
        require(status_ == pending_return_->status, "a routine changed the mode or masks", status_);
        pending_return_.reset();
    }
    if (const auto routine = kept_by_routine_.find(pc_ - base); routine != kept_by_routine_.end()) {
        pending_return_ = {reg(lr), status_, {}};
        for (const uint32_t number : routine->second) {
            pending_return_->kept[number] = reg(number);
        }
    }
}

bool machine::passes_condition(uint32_t instruction) const {
    const bool zero = (flags() >> 30 & 1) != 0;
    const uint32_t condition = instruction >> 28;
    require(condition < 2 || condition == 0xe, "the model lacks this condition", instruction);
    // Condition 0 is EQ, 1 is NE and 14 is "always". NE with Z clear compares false with false and
    // passes.
    return condition == 0xe || zero == (condition == 0);
}

/// Carries out an instruction that concerns modes or CP15. Returns false for any other.
bool machine::emulate(uint32_t instruction) {
    const auto is = [&](uint32_t mask, uint32_t pattern) {
        return (instruction & mask) == pattern;
    };

    if (is(0x0f000f10, 0x0e000f10)) {
        // A condition that fails still leads to true below, so step() skips the instruction
        // instead of leaving it to Unicorn.
        if (passes_condition(instruction)) {
            emulate_cp15(instruction);
        }
    } else if (is(0x0fffffff, 0x0f123456)) { // semihosting
        if (passes_condition(instruction)) {
            require(reg(0) == semihosting_enter_svc, "an unknown semihosting request", reg(0));
            set_mode(PSR_MODE_SVC);
        }
    } else if (is(0xffbf0fff, 0xe10f0000)) { // MRS
        const bool saved = is(1 << 22, 1 << 22);
        // Bit 22 selects the saved status. at() throws if this mode has none yet, so reading it
        // too early ends the run.
        set_reg(instruction >> 12 & 15, saved ? saved_status_.at(mode()) : flags() | status_);
    } else if (is(0xffb0fff0, 0xe120f000)) {
        move_to_status(instruction);
    } else if (cp.in_hyp && is(0xfffffff0, 0xe12ef300)) { // MSR ELR_hyp
        elr_hyp_ = reg(instruction & 15);
    } else if (cp.in_hyp && instruction == 0xe160006e) { // ERET
        // The mode goes back to the one in the saved status, and execution to the address that HVC
        // or an MSR left in elr_hyp_.
        next_pc_ = elr_hyp_;
        set_mode(saved_status_.at(PSR_MODE_HYP));
        cp.synchronise();
    } else if (cpu_.family.accepts.contains(cp15::hvbar) && instruction == 0xe1400070) { // HVC #0
        enter_hyp_mode();
        cp.synchronise();
    } else if (cpu_.has_thumb_2 && instruction == 0xf57ff06f) { // ISB
        cp.synchronise();
    } else {
        return false;
    }
    return true;
}

void machine::emulate_cp15(uint32_t instruction) {
    require(mode() != PSR_MODE_USR, "CP15 in user mode", instruction);
    // Packs the fields as the cp15 enumeration does: opc1 0, c7, c5 and opc2 0 give 0x0750,
    // invalidate_icache.
    const auto name =
        static_cast<cp15>((instruction >> 21 & 7) << 12 | (instruction >> 16 & 15) << 8 |
                          (instruction & 15) << 4 | (instruction >> 5 & 7));
    const uint32_t number = instruction >> 12 & 15;
    if ((instruction >> 20 & 1) == 0) {
        cp.write(name, reg(number));
    } else if (number != pc) {
        set_reg(number, cp.read(name));
    } else {
        // With pc as the destination, a read sets N, Z, C and V from the value's top four bits, so
        // that a loop can branch on the result.
        const uint32_t new_flags = cp.read(name);
        check(uc_reg_write(engine_, UC_ARM_REG_APSR_NZCV, &new_flags));
    }
}

void machine::move_to_status(uint32_t instruction) {
    const uint32_t value = reg(instruction & 15);
    require(mode() != PSR_MODE_USR, "MSR in user mode", instruction);
    if ((instruction >> 22 & 1) != 0) {
        saved_status_[mode()] = value;
    } else {
        require(!cp.in_hyp, "MSR cannot leave HYP mode", instruction);
        // Only the low byte comes from the register; bit 8 and above stay as they were.
        set_mode((status_ & ~0xffU) | (value & 0xff));
    }
}

void machine::enter_hyp_mode() {
    const uint32_t vectors = cp.registers[cp15::hvbar];
    require(vectors % 32 == 0, "misaligned HYP vectors", vectors);
    require((cp.registers[cp15::hsctlr] & SCTLR_TE) == 0, "HVC is taken in Thumb state", vectors);
    // step() has set next_pc_ to the instruction behind the HVC, so it must be saved before the
    // next line replaces it. With vectors at 0x8000, a call from SVC mode goes to 0x8014 and one
    // from HYP mode to 0x8008.
    elr_hyp_ = next_pc_;
    next_pc_ = vectors + (cp.in_hyp ? 0x08 : 0x14);
    // The old status has to be saved before set_mode() replaces it; ERET reads it from here.
    saved_status_[PSR_MODE_HYP] = status_;
    set_mode(PSR_MODE_HYP | PSR_A | PSR_I | PSR_F);
}
