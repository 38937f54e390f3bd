/*
 * Defines the processors that can be modelled. Two helper functions combine shared sets of CP15
 * registers into families, which also say how SCTLR must change, and the table's rows add
 * identification and cache geometry. Rows refer to their family without copying it, and the
 * lookups give out references into the table. Initialisation runs from top to bottom, so the sets
 * must stand above the families that are built from them.
 */
#include "tests/support/processors.h"

#include <stdexcept>
#include <string>

namespace {

using enum cp15;
using enum memory_control;

// The left set is taken by value, so the shared sets are not altered.
std::set<cp15> operator|(std::set<cp15> left, const std::set<cp15>& right) {
    left.insert(right.begin(), right.end());
    return left;
}

// data_cacheable and write_buffered have the same numbers as ttbr0 and dacr, 0x0200 and 0x0300.
// Cores with an MMU accept these encodings too, with another meaning.
const std::set<cp15> mpu_registers{sctlr, data_region_7, data_cacheable, write_buffered,
                                   data_permissions};
const std::set<cp15> mmu_basics{sctlr, ttbr0, dacr, invalidate_tlbs, invalidate_both_caches, drain};
const std::set<cp15> armv7_basics =
    std::set{sctlr, ctr, id_pfr0, id_mmfr0, id_mmfr1, drain, instruction_barrier} |
    std::set{invalidate_icache, invalidate_predictor};
const std::set<cp15> armv7_tables{ttbr0, ttbcr, dacr, invalidate_tlbs};
const std::set<cp15> hyp_registers = std::set{mpidr, id_pfr1, vpidr, vmpidr, icc_hsre, ich_hcr} |
                                     std::set{hsctlr, hcr, hdcr, hcptr, hstr, hvbar};

// Any control but mmu gets the registers of the protection unit, so only these two kinds belong
// here. The 0xd to be taken from SCTLR is bits 0, 2 and 3.
processor_family before_armv6(memory_control control, const std::set<cp15>& accepts,
                              uint32_t enabled_bits, bool write_back = true) {
    return {.control = control,
            .accepts = accepts | (control == mmu ? mmu_basics : mpu_registers),
            .enabled_bits = enabled_bits,
            .disabled_bits = 0xd,
            .write_back = write_back};
}

processor_family cpuid_scheme(memory_control control, const std::set<cp15>& accepts) {
    return {.control = control,
            .accepts = armv7_basics | accepts,
            .enabled_bits = control == armv7_mmu ? 0x40503dU : 0x40503cU,
            .cleared_bits = 0x10000002,
            .disabled_bits = 0x5,
            .icache_on_at_entry = true};
}

constexpr bool write_through = false;

// With nothing accepted, any CP15 access besides reading MIDR counts as undefined, so the image
// has to leave such a core as it is.
const processor_family no_caches{unknown, {}};
const auto armv3_mpu = before_armv6(protection_unit, {invalidate_armv3_cache}, 0xd, write_through);
const auto armv4_mpu =
    before_armv6(protection_unit,
                 {instruction_region_7, instruction_cacheable, instruction_permissions,
                  invalidate_icache, invalidate_dcache, drain, flush_by_index},
                 0x102d);
const auto write_through_mmu = before_armv6(mmu, {}, 0x503d, write_through);
const auto armv4_mmu = before_armv6(mmu, {ctr, invalidate_icache, invalidate_dcache}, 0x503d);
const auto armv5tej = before_armv6(mmu, {test_and_flush, invalidate_icache}, 0x503d);
const auto fa526 = before_armv6(mmu, {flush_dcache, invalidate_icache}, 0x100d);
const processor_family armv6{
    .control = mmu,
    .accepts = mmu_basics | std::set{flush_dcache, flush_unified_cache, invalidate_icache},
    .enabled_bits = 0x40503d,
    .cleared_bits = 0x2,
    .disabled_bits = 0xd,
    .icache_on_at_entry = true};
// Treated like ARMv7 in its control bits and tables, but its data cache is flushed whole and not
// by address.
const auto armv6_cpuid = cpuid_scheme(armv7_mmu, armv7_tables | std::set{flush_dcache});
const auto armv7 = cpuid_scheme(armv7_mmu, armv7_tables | std::set{flush_by_address});
// Having hvbar in this set is also what makes the machine carry out HVC. It extends armv7, so it
// must come after it.
const auto armv7_hyp = cpuid_scheme(armv7_mmu, armv7.accepts | hyp_registers);
const auto armv7_no_mmu = cpuid_scheme(armv7_caches_only, {flush_by_address});

// At least one for each row of the image's table, in its order. The CTR values hold the data
// cache's fields only.
const processor processors[] = {
    {"arm610", 0x41560610, no_caches},
    {"arm710", 0x41007100, no_caches},
    {"arm720t", 0x41807205, write_through_mmu},
    {"arm740t", 0x41807400, armv3_mpu},
    {"arm946", 0x41059461, armv4_mpu},
    {"arm926", 0x41069265, armv5tej},
    {"other_arm7", 0x410f7000, no_caches},
    {"sa110", 0x4401a104, armv4_mmu, 0, 32, 0x8000},
    {"sa1110", 0x6901b119, armv4_mmu, 0, 32, 0x2000},
    {"marvell_690", 0x56056901, armv4_mmu, 0x00186000, 32, 0xc000},
    {"marvell_840", 0x56158400, armv5tej},
    {"marvell_131", 0x56251311, armv5tej},
    {"fa526", 0x66015261, fa526},
    {"arm925t", 0x54029252, armv4_mmu, 0x00101000, 16, 0x2000},
    {"pxa270", 0x69054110, armv4_mmu, 0x00182000, 32, 0x8000},
    {"arm1026", 0x4106a262, armv5tej},
    {"arm1136", 0x4107b362, armv6},
    {"arm1176", 0x410fb767, armv6_cpuid, 0, 32, 0, 0x10030302},
    {"cortex_a9", 0x410fc090, armv7, 0x80030000, 32, 0, 0x20000000, true},
    {"cortex_a15", 0x414fc0f0, armv7_hyp, 0x80040000, 64, 0, 0x20000000, true},
    {"cortex_r4", 0x411fc143, armv7_no_mmu, 0x80030000, 32, 0, 0, true},
    {"unknown", 0x12345678, no_caches},
};

} // namespace

std::span<const processor> all_processors() {
    return processors;
}

const processor& processor_named(std::string_view name) {
    // Names must match exactly. "unknown" is a row of its own and not the answer for a name that
    // is missing.
    for (const processor& candidate : processors) {
        if (candidate.name == name) {
            return candidate;
        }
    }
    throw std::runtime_error("no processor " + std::string(name));
}
