/*
 * Follows each cache line through sets keyed by the line's first address. A write makes a line
 * dirty, flush_line moves it on to the write buffer, and draining empties that; evictions take the
 * same path. The two queries at the end only look the line up in these sets.
 */
#include "tests/support/cache_model.h"

void cache_model::read(uint32_t address) {
    // The insertion is also the test for a hit. A hit does not renew the line's age, so eviction
    // is first in, first out.
    if (lines_ == 0 || !present_.insert(line_of(address)).second) {
        return;
    }
    oldest_first_.push_back(line_of(address));
    if (oldest_first_.size() > lines_) {
        flush_line(oldest_first_.front());
        present_.erase(oldest_first_.front());
        oldest_first_.pop_front();
    }
}

void cache_model::write(uint32_t address) {
    read(address);
    dirty_.insert(line_of(address));
}

void cache_model::leave_short_of_memory(uint32_t start, uint32_t end) {
    for (uint32_t line = line_of(start); line < end; line += line_size_) {
        short_of_memory_.insert(line);
    }
}

void cache_model::flush_line(uint32_t address) {
    const uint32_t line = line_of(address);
    // Even a clean line stops being short of memory, but only a dirty one enters the write buffer.
    short_of_memory_.erase(line);
    if (dirty_.erase(line) != 0) {
        buffered_.insert(line);
    }
}

void cache_model::flush_all() {
    while (!dirty_.empty()) {
        flush_one_line();
    }
}

/// As an ARM946E-S with 8 KiB reads an index: the way in bits 31:30, the set as in an address.
void cache_model::flush_index(uint32_t index) {
    constexpr uint32_t ways = 4;
    constexpr uint32_t way_size = 0x2000 / ways;
    // Loops over a copy, since flush_line erases from dirty_.
    for (const uint32_t line : std::set(dirty_)) {
        if (line / way_size % ways == index >> 30 && line % way_size == line_of(index % way_size)) {
            flush_line(line);
        }
    }
}

void cache_model::flush_one_line() {
    if (!dirty_.empty()) {
        flush_line(*dirty_.begin());
    }
}

void cache_model::invalidate_code(bool fetches_overtake_writes) {
    // What has not reached memory can be fetched again at once, in its old form.
    std::erase_if(stale_, [&](uint32_t line) {
        return !dirty_.contains(line) && !(fetches_overtake_writes && buffered_.contains(line));
    });
}

std::optional<uint32_t> cache_model::first_dirty_line() const {
    return dirty_.empty() ? std::nullopt : std::optional(*dirty_.begin());
}

bool cache_model::is_in_memory(uint32_t address) const {
    const uint32_t line = line_of(address);
    return !dirty_.contains(line) && !buffered_.contains(line) && !short_of_memory_.contains(line);
}

bool cache_model::is_fetchable(uint32_t address) const {
    const uint32_t line = line_of(address);
    return !dirty_.contains(line) && !buffered_.contains(line) && !stale_.contains(line);
}
