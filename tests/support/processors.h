// The processors that the machine can be: what each answers, accepts and needs.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string_view>

/// A CP15 register or operation: opc1, CRn, CRm and opc2, a hexadecimal digit each.
enum class cp15 : uint16_t {
    midr = 0x0000,
    ctr = 0x0001,
    mpidr = 0x0005,
    id_pfr0 = 0x0010,
    id_pfr1 = 0x0011,
    id_mmfr0 = 0x0014,
    id_mmfr1 = 0x0015,
    sctlr = 0x0100,
    ttbr0 = 0x0200,
    ttbcr = 0x0202,
    dacr = 0x0300,
    invalidate_tlbs = 0x0870,

    data_cacheable = ttbr0,
    instruction_cacheable = 0x0201,
    write_buffered = dacr,
    data_permissions = 0x0500,
    instruction_permissions = 0x0501,
    data_region_7 = 0x0670,
    instruction_region_7 = 0x0671,

    invalidate_armv3_cache = 0x0700,
    invalidate_icache = 0x0750,
    instruction_barrier = 0x0754,
    invalidate_predictor = 0x0756,
    invalidate_dcache = 0x0760,
    invalidate_both_caches = 0x0770,
    drain = 0x07a4,
    flush_dcache = 0x07e0,
    flush_by_address = 0x07e1,
    flush_by_index = 0x07e2,
    test_and_flush = 0x07e3,
    flush_unified_cache = 0x07f0,

    vpidr = 0x4000,
    vmpidr = 0x4005,
    hsctlr = 0x4100,
    hcr = 0x4110,
    hdcr = 0x4111,
    hcptr = 0x4112,
    hstr = 0x4113,
    hvbar = 0x4c00,
    icc_hsre = 0x4c95,
    ich_hcr = 0x4cb0,
};

enum class memory_control {
    unknown, ///< The image must leave such a core alone.
    protection_unit,
    mmu,
    armv7_mmu,
    armv7_caches_only,
};

struct processor_family {
    memory_control control;
    std::set<cp15> accepts;     ///< Besides MIDR. Anything else is an undefined instruction.
    uint32_t enabled_bits = 0;  ///< What caches_enable must add to SCTLR,
    uint32_t cleared_bits = 0;  ///< and take from it;
    uint32_t disabled_bits = 0; ///< and what caches_disable must take from it.
    bool write_back = true;     ///< Else the cache is unified and write-through.
    bool icache_on_at_entry = false;
};

struct processor {
    std::string_view name;
    uint32_t midr;
    const processor_family& family;
    uint32_t ctr = 0;        ///< 0: there is none, and reading it gives MIDR.
    uint32_t line_size = 32; ///< Of the data cache.
    uint32_t cache_size = 0; ///< 0: so big that it never evicts.
    uint32_t id_mmfr1 = 0;
    bool has_thumb_2 = false;
};

std::span<const processor> all_processors();
const processor& processor_named(std::string_view name);
