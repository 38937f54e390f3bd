// The UEFI protocols that the stub uses, each up to the last member that it needs.
#pragma once

#include "include/efi/base.h"

namespace efi {

struct system_table;

struct loaded_image_protocol {
    static constexpr guid id = {
        0x5b1b31a1, 0x9562, 0x11d2, {0x8e, 0x3f, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

    uint32_t revision;
    handle parent;
    system_table* system;
    handle device;
    const device_path* file_path;
    void* reserved;
    uint32_t load_options_size;
    const char16_t* load_options;
};
static_assert(on_target(offsetof(loaded_image_protocol, load_options) == 28));

// Files

struct device_path_from_text_protocol {
    static constexpr guid id = {
        0x05c99a21, 0xc70f, 0x4ad2, {0x8a, 0x5f, 0x35, 0xdf, 0x33, 0x43, 0xf5, 0x1e}};

    unused_service convert_text_to_device_node;
    device_path* (*convert_text_to_device_path)(const char16_t* text);
};
static_assert(on_target(offsetof(device_path_from_text_protocol, convert_text_to_device_path) ==
                        4));

struct time {
    uint16_t year;
    uint8_t month, day, hour, minute, second, padding1;
    uint32_t nanosecond;
    int16_t time_zone;
    uint8_t daylight, padding2;
};

/// The file's name follows.
struct file_info {
    static constexpr guid id = {
        0x09576e92, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
    static constexpr uint64_t directory = 0x10; // in `attribute`

    uint64_t size;
    uint64_t file_size;
    uint64_t physical_size;
    time create_time, last_access_time, modification_time;
    uint64_t attribute;
};
static_assert(sizeof(file_info) == 80);

struct file_protocol {
    static constexpr uint64_t mode_read = 1;

    uint64_t revision;
    status (*open)(file_protocol*, file_protocol** opened, const char16_t* name, uint64_t mode,
                   uint64_t attributes);
    status (*close)(file_protocol*);
    unused_service remove;
    status (*read)(file_protocol*, uintn* size, void* buffer);
    unused_service write, get_position, set_position;
    status (*get_info)(file_protocol*, const guid* type, uintn* size, void* buffer);
};
static_assert(on_target(offsetof(file_protocol, open) == 8));
static_assert(on_target(offsetof(file_protocol, close) == 12));
static_assert(on_target(offsetof(file_protocol, read) == 20));
static_assert(on_target(offsetof(file_protocol, get_info) == 36));

struct file_system_protocol {
    static constexpr guid id = {
        0x964e5b22, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

    uint64_t revision;
    status (*open_volume)(file_system_protocol*, file_protocol** root);
};
static_assert(on_target(offsetof(file_system_protocol, open_volume) == 8));

struct load_file2_protocol {
    static constexpr guid id = {
        0x4006c0c1, 0xfcb3, 0x403e, {0x99, 0x6d, 0x4a, 0x6c, 0x87, 0x24, 0xe0, 0x6d}};

    status (*load_file)(load_file2_protocol*, const device_path* path, bool boot_policy,
                        uintn* size, void* buffer);
};

// Graphics

enum class pixel_format : int32_t {
    rgb = 0,
    bgr = 1,
    bit_mask = 2,
    blt_only = 3,
};

struct pixel_masks {
    uint32_t red, green, blue, reserved;
};

struct graphics_mode_info {
    uint32_t version;
    uint32_t width;
    uint32_t height;
    pixel_format format;
    pixel_masks masks;
    uint32_t pixels_per_scan_line;
};
static_assert(sizeof(graphics_mode_info) == 36);

struct graphics_mode {
    uint32_t max_mode;
    uint32_t number;
    graphics_mode_info* info;
    uintn info_size;
    physical_address framebuffer_base;
    uintn framebuffer_size;
};
static_assert(on_target(offsetof(graphics_mode, framebuffer_base) == 16));

struct graphics_output_protocol {
    static constexpr guid id = {
        0x9042a9de, 0x23dc, 0x4a38, {0x96, 0xfb, 0x7a, 0xde, 0xd0, 0x80, 0x51, 0x6a}};

    status (*query_mode)(graphics_output_protocol*, uint32_t number, uintn* info_size,
                         graphics_mode_info** info);
    status (*set_mode)(graphics_output_protocol*, uint32_t number);
    unused_service blt;
    graphics_mode* mode;
};
static_assert(on_target(offsetof(graphics_output_protocol, query_mode) == 0));
static_assert(on_target(offsetof(graphics_output_protocol, set_mode) == 4));
static_assert(on_target(offsetof(graphics_output_protocol, mode) == 12));

/// Marks the handles of the active console output.
struct console_out_device {
    static constexpr guid id = {
        0xd3b36f2c, 0xd551, 0x11d4, {0x9a, 0x46, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};
};

// Other devices and services

struct rng_protocol {
    static constexpr guid id = {
        0x3152bca5, 0xeade, 0x433d, {0x86, 0x2e, 0xc0, 0x1c, 0xdc, 0x29, 0x1f, 0x44}};
    static constexpr guid algorithm_raw = {
        0xe43176d7, 0xb6e8, 0x4827, {0xb7, 0x84, 0x7f, 0xfd, 0xc4, 0xb6, 0x85, 0x61}};

    unused_service get_info;
    status (*get_rng)(rng_protocol*, const guid* algorithm, uintn size, uint8_t* buffer);
};
static_assert(on_target(offsetof(rng_protocol, get_rng) == 4));

enum class pci_width : uint32_t {
    uint16 = 1,
};

struct pci_io_protocol {
    static constexpr guid id = {
        0x4cf5b200, 0x68b8, 0x4ca5, {0x9e, 0xec, 0xb2, 0x3e, 0x3f, 0x50, 0x02, 0x9a}};

    unused_service poll_memory, poll_io, read_memory, write_memory, read_io, write_io;
    status (*read_config)(pci_io_protocol*, pci_width, uint32_t offset, uintn count, void* buffer);
    status (*write_config)(pci_io_protocol*, pci_width, uint32_t offset, uintn count, void* buffer);
    unused_service copy_memory, map, unmap, allocate_buffer, free_buffer, flush;
    status (*get_location)(pci_io_protocol*, uintn* segment, uintn* bus, uintn* device,
                           uintn* function);
};
static_assert(on_target(offsetof(pci_io_protocol, read_config) == 24));
static_assert(on_target(offsetof(pci_io_protocol, write_config) == 28));
static_assert(on_target(offsetof(pci_io_protocol, get_location) == 56));

struct memory_attribute_protocol {
    static constexpr guid id = {
        0xf4560cf6, 0x40ec, 0x4b4a, {0xa1, 0x92, 0xbf, 0x1d, 0x57, 0xd0, 0xb1, 0x89}};

    status (*get)(memory_attribute_protocol*, physical_address, uint64_t size, uint64_t* bits);
    status (*set)(memory_attribute_protocol*, physical_address, uint64_t size, uint64_t bits);
    status (*clear)(memory_attribute_protocol*, physical_address, uint64_t size, uint64_t bits);
};
static_assert(on_target(offsetof(memory_attribute_protocol, get) == 0));
static_assert(on_target(offsetof(memory_attribute_protocol, set) == 4));
static_assert(on_target(offsetof(memory_attribute_protocol, clear) == 8));

} // namespace efi
