// The worst that a write-back cache may do: a written line stays dirty until it is cleaned or
// evicted, then waits in the write buffer until that is drained, and the instruction cache may hold
// its old content until it is invalidated. The model tracks lines, not their bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <unordered_set>

class cache_model {
public:
    /// A `size` of 0 never evicts.
    cache_model(uint32_t line_size, uint32_t size)
        : line_size_(line_size), lines_(size / line_size) {}

    void read(uint32_t address);
    void write(uint32_t address);
    void make_code_stale(uint32_t address) { stale_.insert(line_of(address)); }

    /// Lines that firmware has made visible to cached instruction fetches, but not to memory.
    void leave_short_of_memory(uint32_t start, uint32_t end);

    void flush_line(uint32_t address);
    void flush_all();
    void flush_index(uint32_t index);
    void flush_one_line();
    void drain() { buffered_.clear(); }

    /// Before the CPUID scheme, a fetch that misses waits for the write buffer.
    void invalidate_code(bool fetches_overtake_writes);

    std::optional<uint32_t> first_dirty_line() const;
    bool is_in_memory(uint32_t address) const;
    bool is_fetchable(uint32_t address) const;

private:
    uint32_t line_of(uint32_t address) const { return address - address % line_size_; }

    uint32_t line_size_;
    uint32_t lines_;
    std::deque<uint32_t> oldest_first_;
    std::unordered_set<uint32_t> present_;
    std::set<uint32_t> dirty_;
    std::unordered_set<uint32_t> short_of_memory_;
    std::unordered_set<uint32_t> buffered_;
    std::unordered_set<uint32_t> stale_;
};
