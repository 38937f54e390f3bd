// The firmware's pool.
#pragma once

#include "uefi/support/firmware.h"

#include <utility>

/// `block` is null after a failure.
status allocate_pool(void*& block, uint32_t size, efi::memory_type type);

/// Does nothing for null.
void free_pool(void* block);

/// Owns a block of pool until the end of the scope, or until `release`.
template <typename T>
class pool_block {
public:
    explicit pool_block(T* block = nullptr) : block_(block) {}
    pool_block(const pool_block&) = delete;
    pool_block& operator=(const pool_block&) = delete;
    ~pool_block() { free_pool(block_); }

    /// The owner must be empty. `size` counts bytes.
    status allocate(uint32_t size = sizeof(T),
                    efi::memory_type type = efi::memory_type::loader_data) {
        return allocate_pool(block_, size, type);
    }

    void reset(T* block = nullptr) { free_pool(std::exchange(block_, block)); }
    T* release() { return static_cast<T*>(std::exchange(block_, nullptr)); }

    T* get() const { return static_cast<T*>(block_); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

private:
    void* block_;
};
