/*
 * Provides the fake firmware's pages and pool. Pages come from one block of real memory at a fixed
 * address; allocating and freeing change the types in a UEFI memory map, and AddressSanitizer's
 * poisoning follows for all but very large blocks. Pool blocks are separate heap vectors, so their
 * bounds are guarded without further work. Freeing what is not allocated ends the process through
 * require().
 */
#include "tests/uefi/fake/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

namespace fake {
namespace {

using efi::memory_type;

uint64_t size_of(const efi::memory_descriptor& entry) {
    return entry.number_of_pages * efi::page_size;
}

/// The kernel's memory stays poisoned even while it is allocated: the stub must not touch it.
bool may_be_touched(uint64_t start, uint64_t size) {
    // A block may end exactly at the end of RAM, 0x48000000, but one of exactly 16 MiB is already
    // too large.
    return start >= ram_start && start + size <= ram_start + ram_size && size < (16 << 20);
}

void* at(uint64_t address) {
    return reinterpret_cast<void*>(address);
}

void poison(uint64_t start, uint64_t size) {
    if (may_be_touched(start, size)) {
        ASAN_POISON_MEMORY_REGION(at(start), size);
    }
}

void map_ram_once() {
    // The static makes this happen once per process, and all later machines share the mapping. A
    // kernel that does not know MAP_FIXED_NOREPLACE takes the address as a mere hint, so the
    // result is compared.
    static const bool mapped = [] {
        void* const ram = mmap(at(ram_start), ram_size, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        ASAN_POISON_MEMORY_REGION(at(ram_start), ram_size);
        return ram == at(ram_start);
    }();
    require(mapped, "the fake RAM has its fixed address");
}

} // namespace

void require(bool holds, const char* rule) {
    if (!holds) {
        fprintf(stderr, "Broken rule: %s\n", rule);
        abort();
    }
}

// The size should be a multiple of the page size, since the division drops any rest.
efi::memory_descriptor region(memory_type type, uint64_t start, uint64_t size, uint64_t attribute) {
    return {type, 0, start, 0, size / efi::page_size, attribute};
}

page_allocator::page_allocator()
    : map{runtime_region(0x09010000, 0x1000), free_region(ram_start, ram_size),
          runtime_region(ram_start + ram_size + 0x2000, 0x3000)} {
    map_ram_once();
}

// The RAM outlives the allocator, so whatever is still allocated is poisoned again for the next
// one.
page_allocator::~page_allocator() {
    for (const efi::memory_descriptor& entry : map) {
        if (entry.type != memory_type::conventional) {
            poison(entry.physical_start, size_of(entry));
        }
    }
}

// The range must lie within a single entry of type `from`; neighbouring entries are never merged.
// Taking the last page of fresh RAM, 0x47fff000, leaves a head of 0x7fff000 bytes and an empty
// tail, which is dropped.
bool page_allocator::retype(memory_type from, memory_type to, uint64_t start, uint64_t size) {
    auto entry = std::find_if(map.begin(), map.end(), [&](const efi::memory_descriptor& each) {
        return each.type == from && each.physical_start <= start &&
               start + size <= each.physical_start + size_of(each);
    });
    if (entry == map.end() || size == 0 || start % efi::page_size != 0) {
        return false;
    }
    // A copy, because erasing the entry invalidates the iterator.
    const efi::memory_descriptor old = *entry;
    const uint64_t head = start - old.physical_start;
    map.insert(map.erase(entry),
               {region(from, old.physical_start, head, old.attribute),
                region(to, start, size, old.attribute),
                region(from, start + size, size_of(old) - head - size, old.attribute)});
    std::erase_if(map, [](const efi::memory_descriptor& each) { return size_of(each) == 0; });
    return true;
}

bool page_allocator::allocate_at(memory_type type, uint64_t start, uint64_t size) {
    if (!retype(memory_type::conventional, type, start, size)) {
        return false;
    }
    if (may_be_touched(start, size)) {
        ASAN_UNPOISON_MEMORY_REGION(at(start), size);
        memset(at(start), garbage, size);
    }
    return true;
}

std::optional<uint64_t> page_allocator::allocate_below(memory_type type, uint64_t limit,
                                                       uint64_t size) {
    std::optional<uint64_t> highest;
    for (const efi::memory_descriptor& entry : map) {
        // The limit is the last usable address, so limit + 1 is the exclusive end. In fresh RAM a
        // limit of UINT32_MAX and a size of 0x1000 give 0x47fff000.
        const uint64_t end = std::min(entry.physical_start + size_of(entry), limit + 1);
        if (entry.type == memory_type::conventional && end >= entry.physical_start + size) {
            highest = std::max(highest.value_or(0), end - size);
        }
    }
    return highest && allocate_at(type, *highest, size) ? highest : std::nullopt;
}

void page_allocator::free(uint64_t start, uint64_t size) {
    // Only loader data can be freed, so a second free fails, as does freeing what place() has put
    // down.
    require(retype(memory_type::loader_data, memory_type::conventional, start, size),
            "only allocated pages are freed");
    poison(start, size);
}

uint32_t page_allocator::place(const std::string& bytes) {
    // There is always at least one spare byte to poison: 4095 bytes take one page, 4096 take two.
    const uint64_t size = (bytes.size() / efi::page_size + 1) * efi::page_size;
    const uint64_t start =
        allocate_below(memory_type::boot_services_data, UINT32_MAX, size).value();
    memcpy(at(start), bytes.data(), bytes.size());
    poison(start + bytes.size(), size - bytes.size());
    return static_cast<uint32_t>(start);
}

std::map<uint64_t, uint64_t> page_allocator::held() const {
    std::map<uint64_t, uint64_t> regions;
    for (const efi::memory_descriptor& entry : map) {
        // Regions that touch stay separate entries, so callers can count allocations.
        if (entry.type == memory_type::loader_data) {
            regions[uint64_t{entry.physical_start}] = size_of(entry);
        }
    }
    return regions;
}

void* pool_allocator::allocate(memory_type type, size_t size) {
    // At least one byte, so that an empty block also has an address of its own.
    std::vector<uint8_t> bytes(std::max<size_t>(size, 1), garbage);
    void* const address = bytes.data();
    // Moving the vector keeps its buffer, so the key remains the address of the bytes.
    held[address] = {type, std::move(bytes)};
    return address;
}

void* pool_allocator::copy(const void* bytes, size_t size) {
    return memcpy(allocate(memory_type::boot_services_data, size), bytes, size);
}

void pool_allocator::free(void* address) {
    // Only the start of a block is a key; a pointer into its middle is refused.
    const auto found = held.find(address);
    require(found != held.end(), "only allocated pool is freed");
    freed.push_back(found->second); // A copy, so that a use after this is caught.
    held.erase(found);
}

} // namespace fake
