// A model of CP15: the control registers, and what they and the maintenance operations do to every
// access. Whatever would go wrong on the real core throws.
#pragma once

#include "tests/support/cache_model.h"
#include "tests/support/processors.h"

#include <functional>
#include <map>
#include <string>

/// Throws unless `condition` holds.
void require(bool condition, const char* fault, uint32_t value);

class coprocessor {
public:
    coprocessor(const processor& cpu, std::function<uint32_t(uint32_t address)> read_memory);

    uint32_t read(cp15 name);
    void write(cp15 name, uint32_t value);

    void load(uint32_t address);
    void store(uint32_t address);
    void fetch(uint32_t address);

    /// An instruction barrier, or an exception's entry or return.
    void synchronise();
    /// Throws while new code could still run without the effect of an earlier operation.
    void check_nothing_pending() const;

    /// HSCTLR in HYP mode, else SCTLR.
    uint32_t& control() { return registers[in_hyp ? cp15::hsctlr : cp15::sctlr]; }

    std::map<cp15, uint32_t> registers;
    std::map<cp15, uint32_t> read_only_bits;
    std::set<uint32_t> cached_stores; ///< By address, since the caches went on.
    uint32_t control_while_cached = 0;
    bool tlbs_hold_entries = true;
    bool in_hyp = false;
    bool on_firmware_mapping = false; ///< Then all is mapped, cached and executable.
    cache_model cache;

private:
    void check_accepted(cp15 name) const;
    bool has_cpuid_scheme() const;
    void run_barrier(cp15 name);
    void set_control(uint32_t value);
    void check_ready_to_switch_on();
    void check_nothing_dirty() const;
    uint32_t section_of(uint32_t address);
    bool is_translating();
    bool is_cached(uint32_t address);

    const processor& cpu_;
    std::function<uint32_t(uint32_t)> read_memory_;
    std::set<cp15> pending_;              ///< Not certain until the next synchronise().
    bool icache_is_invalidating_ = false; ///< Until the next data barrier.
};
