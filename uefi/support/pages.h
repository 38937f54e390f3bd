// Pages of loader data. Sizes count bytes and stand for the whole pages that hold them.
#pragma once

#include "uefi/support/firmware.h"

#include <utility>

/// As a maximum address: no limit but the 32 bits.
constexpr uint32_t any_address = UINT32_MAX;

constexpr uint32_t pages_for(uint32_t size) {
    return size / efi::page_size + (size % efi::page_size != 0 ? 1 : 0);
}

/// `alignment` is a power of two.
template <typename T>
constexpr T align_up(T value, uint32_t alignment) {
    return ((value - 1) | (alignment - 1)) + 1;
}

status allocate_pages_at(uint32_t size, uint32_t address);

/// No byte of the pages lies above `maximum`. A failure leaves `address` alone.
status allocate_pages_below(uint32_t size, uint32_t& address, uint32_t maximum);

/// Does nothing for size 0.
void release_pages(uint32_t size, uint32_t address);

/// Owns pages until the end of the scope, or until `release`.
struct page_block {
    uint32_t address = 0;
    uint32_t size = 0;

    page_block() = default;
    page_block(const page_block&) = delete;
    page_block& operator=(const page_block&) = delete;
    ~page_block() { release_pages(size, address); }

    /// The owner must be empty.
    status allocate_below(uint32_t new_size, uint32_t maximum) {
        const status result = allocate_pages_below(new_size, address, maximum);
        size = failed(result) ? 0 : new_size;
        return result;
    }

    void swap(page_block& other) {
        std::swap(address, other.address);
        std::swap(size, other.size);
    }

    void release() { size = 0; }

    uint8_t* data() const { return pointer_to(address); }
};
