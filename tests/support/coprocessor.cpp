/*
 * Plays CP15 for one core and throws through require once an operation or access breaks a rule of
 * the model. Register operations come in by read and write, memory accesses by load, store and
 * fetch, which consult the control register and the page table before they touch the cache model.
 * A control write counts for the next access at once, while pending_ notes that a barrier is still
 * owed. Nothing here looks at that debt by itself: the caller must ask check_nothing_pending
 * before new code runs.
 */
#include "tests/support/coprocessor.h"

#include "include/arm.h"
#include "tests/support/files.h"

#include <stdexcept>

using enum cp15;
using enum memory_control;

namespace {

// Bits 3 and 4 of a section descriptor.
constexpr uint32_t section_cached = 0x8;
constexpr uint32_t section_execute_never = 0x10;
// The region registers have one bit for each region, so region 7 is 1 << 7.
constexpr uint32_t region_7 = 0x80;
constexpr uint32_t flag_z = 1 << 30;

} // namespace

void require(bool condition, const char* fault, uint32_t value) {
    if (!condition) {
        throw std::runtime_error(fault + (": " + hex(value)));
    }
}

// The core is kept by reference and must outlive this object.
coprocessor::coprocessor(const processor& cpu, std::function<uint32_t(uint32_t)> read_memory)
    : cache(cpu.line_size, cpu.cache_size), cpu_(cpu), read_memory_(std::move(read_memory)) {
    // A register not listed reads as 0, as the map creates it on first use. A core with no CTR of
    // its own answers with its MIDR. TTBCR starts at a value that check_ready_to_switch_on rejects
    // on ARMv7, so code that forgets to set it is caught.
    registers = {
        {midr, cpu.midr},
        {ctr, cpu.ctr != 0 ? cpu.ctr : cpu.midr},
        {mpidr, 0x80000100},
        {id_pfr0, cpu.has_thumb_2 ? 0x1131 : 0x111},
        {id_mmfr0, cpu.family.control == armv7_mmu ? 0x105 : 0x130},
        {id_mmfr1, cpu.id_mmfr1},
        {ttbcr, 0x80000037},
        // A boot loader may leave on what caches_enable has to switch off.
        {sctlr, cpu.family.cleared_bits | (cpu.family.icache_on_at_entry ? SCTLR_I : 0)},
    };
    if (!cpu.has_thumb_2 && cpu.family.control == armv7_mmu) {
        registers[sctlr] |= SCTLR_CP15BEN;
    }
    if (cpu.family.control == protection_unit) {
        // On a core without a write-back cache this start value fails check_ready_to_switch_on,
        // which wants region 7's bit alone.
        registers[write_buffered] = 0xff;
    }
}

void coprocessor::check_accepted(cp15 name) const {
    const auto code = static_cast<uint32_t>(name);
    require(name == midr || cpu_.family.accepts.contains(name), "not a CP15 operation of this core",
            code);
    // Relies on the order of the enum: vpidr and whatever follows it count as HYP registers.
    require(in_hyp || name < vpidr, "a HYP register outside HYP mode", code);
}

bool coprocessor::has_cpuid_scheme() const {
    return cpu_.family.accepts.contains(id_mmfr0);
}

uint32_t coprocessor::read(cp15 name) {
    check_accepted(name);
    if (name == test_and_flush) {
        // Each read cleans one line, and Z says that none is left. With two dirty lines the first
        // read gives 0 and the second gives flag_z, so code can loop on the flag.
        cache.flush_one_line();
        return cache.first_dirty_line() ? 0 : flag_z;
    }
    return registers[name];
}

void coprocessor::write(cp15 name, uint32_t value) {
    check_accepted(name);
    // On these cores the effect is not certain until synchronise(), so the debt is noted here.
    if (has_cpuid_scheme() && (name == sctlr || name == hsctlr || name == invalidate_icache)) {
        pending_.insert(name);
    }
    switch (name) {
    case drain:
    case instruction_barrier:
        return run_barrier(name);
    case flush_dcache:
        return cache.flush_all();
    case flush_by_address:
        return cache.flush_line(value);
    case flush_by_index:
        return cache.flush_index(value);
    case invalidate_icache:
        icache_is_invalidating_ = true;
        // With the CPUID scheme, lines still in the write buffer stay stale, so the buffer must be
        // drained before the invalidation for it to help.
        return cache.invalidate_code(has_cpuid_scheme());
    case invalidate_both_caches:
        cache.invalidate_code(has_cpuid_scheme());
        [[fallthrough]];
    case invalidate_dcache:
        return check_nothing_dirty();
    case invalidate_tlbs:
        tlbs_hold_entries = false;
        return;
    default:
        // Only the current mode's control register steers the model. In HYP mode a write to SCTLR
        // is merely stored.
        if (name == (in_hyp ? hsctlr : sctlr)) {
            return set_control(value);
        }
        // Read-only bits keep their old value: with mask 0xf0, writing 0xff over 0x12 leaves 0x1f.
        registers[name] =
            (value & ~read_only_bits[name]) | (registers[name] & read_only_bits[name]);
    }
}

void coprocessor::run_barrier(cp15 name) {
    // Cores with Thumb-2 can switch these barriers off, so there the enable bit must be set first.
    require(!cpu_.has_thumb_2 || (control() & SCTLR_CP15BEN) != 0,
            "a CP15 barrier that is switched off", control());
    if (name == instruction_barrier) {
        return synchronise();
    }
    cache.drain();
    // The data barrier completes the invalidation, but its pending entry stays until the next
    // synchronise().
    icache_is_invalidating_ = false;
}

void coprocessor::synchronise() {
    // An unfinished invalidation survives. After invalidate_icache the order must be drain, then
    // instruction barrier; the instruction barrier alone leaves it pending.
    std::erase_if(pending_,
                  [&](cp15 name) { return name != invalidate_icache || !icache_is_invalidating_; });
}

void coprocessor::check_nothing_pending() const {
    require(pending_.empty(), "new code runs while a CP15 operation awaits its barrier",
            pending_.empty() ? 0 : static_cast<uint32_t>(*pending_.begin()));
}

void coprocessor::set_control(uint32_t value) {
    // True only when the bit goes from 0 to 1, so rewriting the register with the MMU already on
    // skips the checks.
    if ((value & ~control() & SCTLR_M) != 0) {
        check_ready_to_switch_on();
    }
    if ((value & SCTLR_C) != 0) {
        control_while_cached = value;
    } else if ((control() & SCTLR_C) != 0) {
        // Dirty lines would be out of reach once the cache is off, so they must be cleaned first.
        check_nothing_dirty();
    }
    control() = value;
}

void coprocessor::check_ready_to_switch_on() {
    if (cpu_.family.control == protection_unit) {
        const std::map<cp15, uint32_t> all_memory_cached{
            {data_region_7, 0x3f},      {instruction_region_7, 0x3f},
            {data_cacheable, region_7}, {instruction_cacheable, region_7},
            {data_permissions, 0xc000}, {instruction_permissions, 0xc000}};
        // Registers that the core does not have are skipped.
        for (const auto& [name, value] : all_memory_cached) {
            require(!cpu_.family.accepts.contains(name) || registers[name] == value,
                    "region 7 is not set up in register", static_cast<uint32_t>(name));
        }
        require(cpu_.family.write_back || registers[write_buffered] == region_7,
                "wrong write-buffer bits", registers[write_buffered]);
        return;
    }
    const bool is_armv7 = cpu_.family.control == armv7_mmu;
    require(!tlbs_hold_entries, "the MMU goes on with old TLB entries", 0);
    // A first-level table has 4096 entries of 4 bytes, hence the 0x4000 alignment. Any attribute
    // bits set in the low part fail as well.
    require(registers[ttbr0] % 0x4000 == 0, "TTBR0 is not a plain table", registers[ttbr0]);
    // The values differ in domain 0 only. ARMv7 has it as client, because a manager domain would
    // ignore execute-never.
    require(registers[dacr] == (is_armv7 ? 0xfffffffd : 0xffffffff), "wrong DACR", registers[dacr]);
    require(!is_armv7 || registers[ttbcr] == 0x20, "wrong TTBCR", registers[ttbcr]);
}

void coprocessor::check_nothing_dirty() const {
    const std::optional<uint32_t> line = cache.first_dirty_line();
    require(!line, "the data cache is dropped with a dirty line", line.value_or(0));
}

bool coprocessor::is_translating() {
    return (control() & SCTLR_M) != 0 && cpu_.family.control != protection_unit &&
           !on_firmware_mapping;
}

uint32_t coprocessor::section_of(uint32_t address) {
    // Any lookup may fill the TLBs, so they need another invalidation before the MMU is next
    // switched on.
    tlbs_hold_entries = true;
    const uint32_t section = read_memory_(registers[ttbr0] + (address >> 20) * 4);
    // Address 0x40123456 has index 0x401, so its entry is at TTBR0 + 0x1004 and must hold base
    // 0x40100000 with the bits 0xc02.
    require((section & 0xfff00c03) == ((address & 0xfff00000) | 0xc02),
            "not mapped to itself with full access", address);
    return section;
}

bool coprocessor::is_cached(uint32_t address) {
    // The order matters: the table is read only when the cache is on and addresses are translated.
    return (control() & SCTLR_C) != 0 &&
           (!is_translating() || (section_of(address) & section_cached) != 0);
}

void coprocessor::load(uint32_t address) {
    if (is_cached(address)) {
        cache.read(address);
    }
}

void coprocessor::store(uint32_t address) {
    if (is_cached(address)) {
        cached_stores.insert(address);
        if (cpu_.family.write_back) {
            cache.write(address);
        }
        // Without its write-buffer bit a region is write-through: the line is cleaned at once.
        if (cpu_.family.control == protection_unit && (registers[write_buffered] & region_7) == 0) {
            cache.flush_line(address);
        }
    }
    // Outside the is_cached test on purpose: an instruction cache that is on can hold old bytes
    // even when the store itself is uncached.
    if (cpu_.family.write_back && (control() & SCTLR_I) != 0) {
        cache.make_code_stale(address);
    }
}

void coprocessor::fetch(uint32_t address) {
    if (is_translating() && cpu_.family.control == armv7_mmu) {
        require((section_of(address) & section_execute_never) == 0, "execute-never", address);
    }
    require(cache.is_fetchable(address), "an instruction fetch may see old bytes", address);
    // With the data cache off a fetch goes to memory, so lines left short of it count as missing
    // too.
    require((control() & SCTLR_C) != 0 || cache.is_in_memory(address),
            "code runs uncached before it has reached memory", address);
}
