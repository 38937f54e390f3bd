// A firmware with state, behind the real tables. It is as hostile as the standard allows: every
// boot service outdates the map key, descriptors are oversized, and a failing call leaves garbage
// in its results. It ends the process when the stub breaks one of its rules.
#pragma once

#include "include/arm.h"
#include "include/efi/protocols.h"
#include "tests/uefi/fake/memory.h"
#include "uefi/support/firmware.h"

#include <functional>
#include <set>
#include <string_view>
#include <utility>

namespace fake {

enum class service {
    allocate_pages,
    free_pages,
    get_memory_map,
    allocate_pool,
    free_pool,
    create_event,
    set_timer,
    wait_for_event,
    close_event,
    stall,
    handle_protocol,
    locate_handle,
    locate_device_path,
    locate_protocol,
    install_table,
    disconnect_controller,
    exit_boot_services,
    get_variable,
    set_variable,
    set_virtual_address_map,
    output_string,
    read_key_stroke,
    convert_text,
    open_volume,
    open,
    close,
    read,
    get_info,
    load_file,
    query_mode,
    set_mode,
    get_rng,
    get_event_log,
    hash_log_extend_event,
    map_pcr,
    pci_read,
    pci_write,
    pci_location,
    // A boot uses none from here on.
    get_attributes,
    set_attributes,
    clear_attributes,
};

struct processor {
    uint32_t cpsr = PSR_MODE_SVC;
    uint32_t sctlr = 0x00c5187d;
    uint32_t hsctlr = 0x30c50838;
    uint32_t id_mmfr0 = 0x10201105;
};

struct variable {
    std::u16string name;
    efi::guid vendor;
    std::string data;
    uint32_t attributes = 0;
};

struct protocol_entry {
    efi::handle handle;
    efi::guid id;
    void* interface;
    std::string path; // The device path that leads to the handle, without an end node.
};

struct outcome {
    enum {
        returned,
        entered_kernel,
        halted,
    } end;
    status result;
    uint32_t destination;
    const void* tree;
    uint32_t tree_size;
};

class machine {
public:
    /// Becomes the machine that the stub runs on, and puts the stub's globals back as at load.
    machine();
    machine(const machine&) = delete;

    // Setting the scene

    void set_load_options(std::u16string_view text);
    void set_raw_load_options(const void* bytes, size_t size);
    void set_table(const efi::guid& id, void* table);

    template <typename Protocol>
    void add_protocol(void* device, Protocol* interface, const std::string& path = {}) {
        protocols.push_back({static_cast<efi::handle>(device), Protocol::id, interface, path});
    }

    static constexpr size_t every_call = 0;

    /// Runs `action` as the `nth` call of a service from now on begins.
    void before(service which, size_t nth, const std::function<void()>& action);
    void fail(service which, status result, size_t nth = every_call);
    /// Fails the call at this place in `calls`, whatever it is.
    void fail_call(size_t index, status result);

    // Running

    outcome boot();
    /// Runs a part of the stub that may not return.
    outcome run(const std::function<status()>& code);

    // The results

    /// What the console shows since the last look, as ASCII and without carriage returns.
    std::string take_console();
    size_t count(service which) const;

    template <typename Record = void>
    Record* table(const efi::guid& id) const {
        return static_cast<Record*>(find_table(id));
    }
    /// The block of pool that a table is, or else an exception.
    const pool_allocator::block& table_block(const efi::guid& id) const;

    struct holdings {
        size_t pool_blocks;
        uint64_t page_bytes;
        size_t files_and_events;

        bool operator==(const holdings&) const = default;
    };
    /// What the stub still holds, apart from the installed tables and their RAM disk.
    holdings unpublished() const;

    /// Begins a service. Anything but success is the result that the call must have.
    status enter(service which);

    efi::system_table system = {};
    efi::loaded_image_protocol image = {};
    const efi::handle image_handle = reinterpret_cast<efi::handle>(&image);

    processor cpu;
    page_allocator pages;
    pool_allocator pool;
    uint32_t descriptor_size = 56;
    uint32_t map_key = 1;
    std::vector<protocol_entry> protocols;
    std::vector<variable> variables;
    std::vector<efi::configuration_table> tables;
    std::vector<std::u16string> console_pieces;
    std::vector<service> calls;
    std::set<efi::handle> disconnected;
    std::optional<std::vector<efi::memory_descriptor>> virtual_map;
    bool key_pressed = false;
    bool exited = false;
    std::optional<uint64_t> timer; // In 100 ns; absent while there is no timer event.
    uint64_t waited_microseconds = 0;
    size_t open_files = 0;

private:
    void* find_table(const efi::guid& id) const;

    std::vector<uint8_t> load_options_;
    std::vector<std::function<status(service)>> hooks_;
};

machine& current();

/// Fills in the boot and runtime services and the console.
void connect_services(efi::system_table& system);

/// Begins a service that returns `result` through a pointer.
template <typename T>
status enter(service which, T** result) {
    *result = reinterpret_cast<T*>(uintptr_t{0xdead0});
    return current().enter(which);
}

inline status enter(service which) {
    return current().enter(which);
}

/// The bytes of a value, for putting firmware data together.
template <typename T>
std::string bytes_of(const T& value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

} // namespace fake
