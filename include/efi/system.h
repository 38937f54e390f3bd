// The UEFI system table, its services and the standard's configuration tables.
#pragma once

#include "include/efi/base.h"

namespace efi {

struct table_header {
    uint64_t signature;
    uint32_t revision;
    uint32_t header_size;
    uint32_t crc32;
    uint32_t reserved;
};

enum class allocate_type : uint32_t {
    max_address = 1,
    address = 2,
};

enum class search_type : uint32_t {
    by_protocol = 2,
};

enum class timer_delay : uint32_t {
    relative = 2,
};

constexpr uint32_t event_timer = 0x80000000;

struct boot_services {
    table_header header;
    unused_service raise_tpl, restore_tpl;
    status (*allocate_pages)(allocate_type, memory_type, uintn pages, physical_address* address);
    status (*free_pages)(physical_address address, uintn pages);
    status (*get_memory_map)(uintn* map_size, void* map, uintn* map_key, uintn* descriptor_size,
                             uint32_t* descriptor_version);
    status (*allocate_pool)(memory_type, uintn size, void** block);
    status (*free_pool)(void* block);
    status (*create_event)(uint32_t type, uintn level, void (*notify)(event, void*), void* context,
                           event* created);
    status (*set_timer)(event timer, timer_delay, uint64_t hundreds_of_nanoseconds);
    status (*wait_for_event)(uintn count, const event* events, uintn* index);
    unused_service signal_event;
    status (*close_event)(event);
    unused_service check_event;
    unused_service install_protocol, reinstall_protocol, uninstall_protocol;
    status (*handle_protocol)(handle, const guid* protocol, void** interface);
    unused_service reserved, register_protocol_notify;
    status (*locate_handle)(search_type, const guid* protocol, void* key, uintn* size,
                            handle* buffer);
    status (*locate_device_path)(const guid* protocol, const device_path** path, handle* device);
    status (*install_configuration_table)(const guid* id, void* table);
    unused_service load_image, start_image, exit, unload_image;
    status (*exit_boot_services)(handle image, uintn map_key);
    unused_service get_next_monotonic_count;
    status (*stall)(uintn microseconds);
    unused_service set_watchdog_timer, connect_controller;
    status (*disconnect_controller)(handle controller, handle driver, handle child);
    unused_service open_protocol, close_protocol, open_protocol_information;
    unused_service protocols_per_handle, locate_handle_buffer;
    status (*locate_protocol)(const guid* protocol, void* registration, void** interface);
};
static_assert(on_target(offsetof(boot_services, allocate_pages) == 32));
static_assert(on_target(offsetof(boot_services, free_pages) == 36));
static_assert(on_target(offsetof(boot_services, get_memory_map) == 40));
static_assert(on_target(offsetof(boot_services, allocate_pool) == 44));
static_assert(on_target(offsetof(boot_services, free_pool) == 48));
static_assert(on_target(offsetof(boot_services, create_event) == 52));
static_assert(on_target(offsetof(boot_services, set_timer) == 56));
static_assert(on_target(offsetof(boot_services, wait_for_event) == 60));
static_assert(on_target(offsetof(boot_services, close_event) == 68));
static_assert(on_target(offsetof(boot_services, handle_protocol) == 88));
static_assert(on_target(offsetof(boot_services, locate_handle) == 100));
static_assert(on_target(offsetof(boot_services, locate_device_path) == 104));
static_assert(on_target(offsetof(boot_services, install_configuration_table) == 108));
static_assert(on_target(offsetof(boot_services, exit_boot_services) == 128));
static_assert(on_target(offsetof(boot_services, stall) == 136));
static_assert(on_target(offsetof(boot_services, disconnect_controller) == 148));
static_assert(on_target(offsetof(boot_services, locate_protocol) == 172));

inline constexpr guid global_variable = {
    0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}};
constexpr uint32_t variable_non_volatile = 0x1;

struct runtime_services {
    table_header header;
    unused_service get_time, set_time, get_wakeup_time, set_wakeup_time;
    status (*set_virtual_address_map)(uintn map_size, uintn descriptor_size,
                                      uint32_t descriptor_version, void* map);
    unused_service convert_pointer;
    status (*get_variable)(const char16_t* name, const guid* vendor, uint32_t* attributes,
                           uintn* size, void* data);
    unused_service get_next_variable_name;
    status (*set_variable)(const char16_t* name, const guid* vendor, uint32_t attributes,
                           uintn size, const void* data);
};
static_assert(on_target(offsetof(runtime_services, set_virtual_address_map) == 40));
static_assert(on_target(offsetof(runtime_services, get_variable) == 48));
static_assert(on_target(offsetof(runtime_services, set_variable) == 56));

struct input_key {
    uint16_t scan_code;
    char16_t character;
};

struct text_input_protocol {
    unused_service reset;
    status (*read_key_stroke)(text_input_protocol*, input_key* key);
    event wait_for_key;
};
static_assert(on_target(offsetof(text_input_protocol, read_key_stroke) == 4));
static_assert(on_target(offsetof(text_input_protocol, wait_for_key) == 8));

struct text_output_protocol {
    unused_service reset;
    status (*output_string)(text_output_protocol*, const char16_t* text);
};
static_assert(on_target(offsetof(text_output_protocol, output_string) == 4));

struct configuration_table {
    guid id;
    void* table;
};
static_assert(on_target(sizeof(configuration_table) == 20));

struct system_table {
    static constexpr uint64_t signature = 0x5453595320494249; // "IBI SYST"

    table_header header;
    const char16_t* firmware_vendor;
    uint32_t firmware_revision;
    handle console_in_handle;
    text_input_protocol* console_in;
    handle console_out_handle;
    text_output_protocol* console_out;
    handle standard_error_handle;
    text_output_protocol* standard_error;
    runtime_services* runtime;
    boot_services* boot;
    uintn table_count;
    configuration_table* tables;
};
static_assert(on_target(offsetof(system_table, console_out) == 44));
static_assert(on_target(offsetof(system_table, tables) == 68));

inline constexpr guid device_tree_table = {
    0xb1b621d5, 0xf19c, 0x41a5, {0x83, 0x0b, 0xd9, 0x15, 0x2c, 0x69, 0xaa, 0xe0}};

inline constexpr guid runtime_properties_table = {
    0xeb66918a, 0x7eef, 0x402a, {0x84, 0x2e, 0x93, 0x1d, 0x21, 0xc3, 0x8a, 0xe9}};

struct runtime_properties {
    static constexpr uint32_t set_virtual_address_map = 0x80;

    uint16_t version;
    uint16_t length;
    uint32_t services_supported;
};

} // namespace efi
