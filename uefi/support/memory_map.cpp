#include "uefi/support/memory_map.h"

#include "uefi/support/tables.h"

namespace {

// Allocating the snapshot and installing it both change the map.
constexpr uint32_t spare_descriptors = 32;

} // namespace

status probe_memory_map(memory_map_shape& shape) {
    uint32_t key;
    shape.map_size = 0;
    const status result = boot_services().get_memory_map(
        &shape.map_size, nullptr, &key, &shape.descriptor_size, &shape.descriptor_version);
    return result == status::buffer_too_small ? status::success : status::load_error;
}

status fill_memory_map(memory_map_snapshot& snapshot) {
    snapshot.map_size = snapshot.buffer_size;
    return boot_services().get_memory_map(&snapshot.map_size, snapshot.descriptors,
                                          &snapshot.map_key, &snapshot.descriptor_size,
                                          &snapshot.descriptor_version);
}

status fetch_memory_map(memory_map_snapshot*& snapshot, bool install) {
    memory_map_shape shape;
    if (const status result = probe_memory_map(shape); failed(result)) {
        return result;
    }
    const uint32_t room = shape.map_size + spare_descriptors * shape.descriptor_size;

    pool_block<memory_map_snapshot> map;
    status result =
        map.allocate(uint32_t{sizeof(memory_map_snapshot)} + room,
                     install ? efi::memory_type::acpi_reclaim : efi::memory_type::loader_data);
    // Installed before it is filled: afterwards the installation would outdate the key.
    if (!failed(result) && install) {
        result = install_table(boot_memory_map_table, map.get());
    }
    if (failed(result)) {
        return result;
    }

    map->buffer_size = room;
    result = fill_memory_map(*map);
    if (!failed(result)) {
        snapshot = map.release();
    } else if (install) {
        withdraw_table(boot_memory_map_table, map.release());
    }
    return result;
}
