// The basic types of UEFI on a 32-bit processor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace efi {

using uintn = uint32_t;
using physical_address = uint64_t;
using handle = struct opaque_handle*;
using event = struct opaque_event*;

/// A member of a firmware table that nothing here calls.
using unused_service = const void*;

/// For assertions on layouts that hold pointers, which are wider in the host's tests.
consteval bool on_target(bool holds) {
    return holds || sizeof(void*) != sizeof(uintn);
}

enum class [[nodiscard]] status : uintn;
enum class status : uintn {
    success = 0,
    load_error = 0x80000001,
    invalid_parameter = 0x80000002,
    unsupported = 0x80000003,
    buffer_too_small = 0x80000005,
    not_ready = 0x80000006,
    device_error = 0x80000007,
    out_of_resources = 0x80000009,
    not_found = 0x8000000e,
    timeout = 0x80000012,
};

/// Warnings count as failures too.
constexpr bool failed(status result) {
    return result != status::success;
}

struct guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    bool operator==(const guid&) const = default;
};
static_assert(sizeof(guid) == 16);

enum class memory_type : uint32_t {
    loader_data = 2,
    boot_services_data = 4,
    runtime_services_data = 6,
    conventional = 7,
    acpi_reclaim = 9,
};

constexpr uint32_t page_size = 0x1000;

// Memory attributes
constexpr uint64_t memory_execute_protect = 0x4000;
constexpr uint64_t memory_read_only = 0x20000;
constexpr uint64_t memory_hot_pluggable = 0x100000;
constexpr uint64_t memory_runtime = uint64_t{1} << 63;

/// The firmware chooses the distance between descriptors; any whole number of words will do.
struct [[gnu::packed, gnu::aligned(4)]] memory_descriptor {
    memory_type type;
    uint32_t padding;
    physical_address physical_start;
    uint64_t virtual_start;
    uint64_t number_of_pages;
    uint64_t attribute;
};
static_assert(sizeof(memory_descriptor) == 40);

/// The header of a device path's node. Nodes follow one another without alignment.
struct [[gnu::packed]] device_path {
    static constexpr uint8_t media = 0x04;
    static constexpr uint8_t media_vendor = 0x03;
    static constexpr uint8_t media_file_path = 0x04;
    static constexpr uint8_t end = 0x7f;
    static constexpr uint8_t end_entire = 0xff;

    uint8_t type;
    uint8_t subtype;
    uint16_t length;
};
static_assert(sizeof(device_path) == 4);

} // namespace efi
