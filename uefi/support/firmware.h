// The way to the firmware: its system table, protocols and variables.
#pragma once

#include "include/efi/system.h"

using efi::status;

/// Set by the entry before anything else.
extern efi::system_table* saved_system_table;

inline efi::boot_services& boot_services() {
    return *saved_system_table->boot;
}

inline efi::runtime_services& runtime_services() {
    return *saved_system_table->runtime;
}

/// For a failure that nothing could be done about.
inline void ignore(status /*result*/) {}

// Under boot services, memory is mapped one to one.

inline efi::physical_address address_of(const void* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

template <typename T = uint8_t>
T* pointer_to(uint32_t address) {
    return reinterpret_cast<T*>(uintptr_t{address});
}

constexpr uint64_t address_space_size = uint64_t{1} << 32;

void* locate_protocol(const efi::guid& id);

/// The first instance of a protocol, or null.
template <typename Protocol>
Protocol* locate_protocol() {
    return static_cast<Protocol*>(locate_protocol(Protocol::id));
}

/// The same, for a caller that needs to know why there is none.
template <typename Protocol>
status locate_protocol(Protocol*& interface) {
    return boot_services().locate_protocol(&Protocol::id, nullptr,
                                           reinterpret_cast<void**>(&interface));
}

status handle_protocol(efi::handle handle, const efi::guid& id, void** interface);

template <typename Protocol>
status handle_protocol(efi::handle handle, Protocol*& interface,
                       const efi::guid& id = Protocol::id) {
    return handle_protocol(handle, id, reinterpret_cast<void**>(&interface));
}

/// Finds the protocol on the device that `path` leads to, and moves `path` behind that device.
template <typename Protocol>
status protocol_on_path(const efi::device_path*& path, Protocol*& interface) {
    efi::handle device;
    const status result = boot_services().locate_device_path(&Protocol::id, &path, &device);
    return failed(result) ? result : handle_protocol(device, interface);
}

/// Lists the handles that carry a protocol. `size` counts bytes: the room, then the need.
status locate_handles(const efi::guid& protocol, uint32_t& size, efi::handle* buffer);

/// `size` counts bytes: the room, then the need.
status get_variable(const char16_t* name, const efi::guid& vendor, uint32_t& size, void* data,
                    uint32_t* attributes = nullptr);
