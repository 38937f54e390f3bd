// The fake firmware's memory. It hands out garbage, and AddressSanitizer guards all the rest.
#pragma once

#include "include/efi/base.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fake {

/// Ends the process: the stub has done what a real firmware might not survive.
void require(bool holds, const char* rule);

// Low enough for 32-bit addresses, and below AddressSanitizer's shadow.
constexpr uint32_t ram_start = 0x40000000;
constexpr uint32_t ram_size = 0x8000000;
constexpr uint8_t garbage = 0xa5;

efi::memory_descriptor region(efi::memory_type type, uint64_t start, uint64_t size,
                              uint64_t attribute = 0);

inline efi::memory_descriptor free_region(uint64_t start, uint64_t size, uint64_t attribute = 0) {
    return region(efi::memory_type::conventional, start, size, attribute);
}

inline efi::memory_descriptor runtime_region(uint64_t start, uint64_t size) {
    return region(efi::memory_type::runtime_services_data, start, size, efi::memory_runtime);
}

class page_allocator {
public:
    /// Tests may replace it. Regions outside the RAM can be allocated but not touched.
    std::vector<efi::memory_descriptor> map;

    page_allocator();
    page_allocator(const page_allocator&) = delete;
    ~page_allocator();

    bool allocate_at(efi::memory_type type, uint64_t start, uint64_t size);
    std::optional<uint64_t> allocate_below(efi::memory_type type, uint64_t limit, uint64_t size);
    void free(uint64_t start, uint64_t size);

    /// Puts the firmware's own data into RAM, with nothing readable behind it.
    uint32_t place(const std::string& bytes);

    /// The start and size of each region of loader data.
    std::map<uint64_t, uint64_t> held() const;

private:
    bool retype(efi::memory_type from, efi::memory_type to, uint64_t start, uint64_t size);
};

class pool_allocator {
public:
    struct block {
        efi::memory_type type;
        std::vector<uint8_t> bytes;
    };

    std::map<const void*, block> held;
    /// Each block as it was when it was freed.
    std::vector<block> freed;

    void* allocate(efi::memory_type type, size_t size);
    void* copy(const void* bytes, size_t size);
    void free(void* address);
};

} // namespace fake
