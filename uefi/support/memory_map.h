// Snapshots of the firmware's memory map.
#pragma once

#include "include/entry_points.h"
#include "include/handover.h"
#include "uefi/support/firmware.h"

/// The descriptors of a snapshot, at the firmware's stride. The range is its own iterator.
class descriptor_range {
public:
    struct sentinel {};

    explicit descriptor_range(memory_map_snapshot& map)
        : next_(map.descriptors), left_(map.map_size), stride_(map.descriptor_size) {
        if (stride_ == 0) {
            on_division_by_zero(); // The map holds left_ / stride_ descriptors.
        }
    }

    descriptor_range begin() const { return *this; }
    static sentinel end() { return {}; }

    bool operator!=(sentinel /*end*/) const { return left_ >= stride_; }
    auto& operator*() const { return *reinterpret_cast<efi::memory_descriptor*>(next_); }
    void operator++() {
        next_ += stride_;
        left_ -= stride_;
    }

private:
    uint8_t* next_;
    uint32_t left_;
    uint32_t stride_;
};

struct memory_map_shape {
    uint32_t map_size;
    uint32_t descriptor_size;
    uint32_t descriptor_version;
};

/// Asks how large the map is at this moment.
status probe_memory_map(memory_map_shape& shape);

/// Takes a snapshot with room to grow. With `install` it becomes `boot_memory_map_table`; without,
/// it is the caller's to free. A failure leaves nothing behind, and `snapshot` alone.
status fetch_memory_map(memory_map_snapshot*& snapshot, bool install);

/// Reads the map into a snapshot once more, without allocating.
status fill_memory_map(memory_map_snapshot& snapshot);
