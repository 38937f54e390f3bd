// The boot and runtime services of the fake firmware, and its console. A service that gives
// something back does so even when it is told to fail, so that whatever stays is the stub's fault.
#include "tests/uefi/fake/firmware.h"

#include <algorithm>
#include <cstring>

namespace fake {
namespace {

constexpr uint32_t descriptor_version = 1;
constexpr uint32_t largest_pool_block = 1 << 20;

/// Answers with `bytes` if there is room, and in any case with their size.
status deliver(const std::string& bytes, uint32_t* size, void* buffer) {
    // The exchange stores the full size and hands back the old one as the capacity. For 10 bytes
    // and a capacity of 4, *size becomes 10 and the buffer stays untouched, so a caller can ask
    // with 0 first.
    if (std::exchange(*size, static_cast<uint32_t>(bytes.size())) < bytes.size()) {
        return status::buffer_too_small;
    }
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(buffer));
    return status::success;
}

// Memory

status allocate_pages(efi::allocate_type how, efi::memory_type type, uint32_t count,
                      efi::physical_address* address) {
    // The address is both input and output. The filler stays if enter reports a failure or if
    // nothing is free below the limit.
    const uint64_t asked = std::exchange(*address, 0xdead000);
    if (const status result = enter(service::allocate_pages); failed(result)) {
        return result;
    }
    // Widened first, so that a large count cannot wrap at 32 bits.
    const uint64_t size = uint64_t{count} * efi::page_size;
    if (how == efi::allocate_type::address) {
        *address = asked;
        return current().pages.allocate_at(type, asked, size) ? status::success : status::not_found;
    }
    const std::optional<uint64_t> found = current().pages.allocate_below(type, asked, size);
    *address = found.value_or(*address);
    return found ? status::success : status::out_of_resources;
}

status free_pages(efi::physical_address address, uint32_t count) {
    current().pages.free(address, uint64_t{count} * efi::page_size);
    return enter(service::free_pages);
}

// Entries lie descriptor_size apart, which may be more than the structure takes: for a 40-byte
// entry and a stride of 48, eight '?' follow it. A caller must therefore step by the stride and
// not by its own sizeof. Key, stride and version are given even if the map does not fit.
status get_memory_map(uint32_t* size, void* map, uint32_t* key, uint32_t* stride,
                      uint32_t* version) {
    if (const status result = enter(service::get_memory_map); failed(result)) {
        return result;
    }
    std::string bytes;
    for (const efi::memory_descriptor& entry : current().pages.map) {
        bytes += bytes_of(entry);
        bytes.append(std::max<size_t>(current().descriptor_size, sizeof entry) - sizeof entry, '?');
    }
    *key = current().map_key;
    *stride = current().descriptor_size;
    *version = descriptor_version;
    return deliver(bytes, size, map);
}

status allocate_pool(efi::memory_type type, uint32_t size, void** block) {
    if (const status result = enter(service::allocate_pool, block); failed(result)) {
        return result;
    }
    if (size > largest_pool_block) {
        return status::out_of_resources;
    }
    *block = current().pool.allocate(type, size);
    return status::success;
}

status free_pool(void* block) {
    for (const efi::configuration_table& each : current().tables) {
        require(each.table != block, "an installed table is not freed");
    }
    current().pool.free(block);
    return enter(service::free_pool);
}

// Events. There is the key's, and at most one timer.

efi::event key_event() {
    return reinterpret_cast<efi::event>(&current().key_pressed);
}

efi::event timer_event() {
    return reinterpret_cast<efi::event>(&current().timer);
}

status create_event(uint32_t type, uint32_t /*level*/, void (*notify)(efi::event, void*),
                    void* /*context*/, efi::event* created) {
    if (const status result = enter(service::create_event, created); failed(result)) {
        return result;
    }
    require(type == efi::event_timer && notify == nullptr, "events are plain timers");
    // Zero makes the optional hold a value, which is what marks the timer as open. set_timer then
    // replaces it with the delay, and close_event empties it.
    current().timer = 0;
    *created = timer_event();
    return status::success;
}

// The delay is in units of 100 ns, and is stored even if the call then reports a failure.
status set_timer(efi::event timer, efi::timer_delay kind, uint64_t delay) {
    require(timer == timer_event() && kind == efi::timer_delay::relative, "a timer is set once");
    current().timer = delay;
    return enter(service::set_timer);
}

// Nothing really waits here. A pressed key wins over the timer, wherever the two stand in the
// array, and without a key the timer is taken to have run out.
status wait_for_event(uint32_t count, const efi::event* events, uint32_t* index) {
    if (const status result = enter(service::wait_for_event); failed(result)) {
        return result;
    }
    const efi::event signalled = current().key_pressed ? key_event() : timer_event();
    *index = static_cast<uint32_t>(std::find(events, events + count, signalled) - events);
    // If the event that would fire is not in the array, the index equals count.
    require(*index < count, "a wait ends");
    // Ten units make a microsecond, so a delay of 100,000,000 adds 10,000,000. Without a key,
    // value() throws if no timer is open.
    current().waited_microseconds += current().key_pressed ? 0 : current().timer.value() / 10;
    return status::success;
}

status close_event(efi::event event) {
    // A timer with a delay of 0 is still open, because the optional is tested and not the number
    // in it.
    require(event == timer_event() && current().timer, "only an open event is closed");
    current().timer.reset();
    return enter(service::close_event);
}

status stall(uint32_t microseconds) {
    current().waited_microseconds += microseconds;
    return enter(service::stall);
}

// Protocols

std::vector<protocol_entry> providers_of(const efi::guid& id) {
    // Filters a copy and keeps the order, so locate_protocol gets the machine's first match from
    // the front.
    std::vector<protocol_entry> found = current().protocols;
    std::erase_if(found, [&](const protocol_entry& each) { return each.id != id; });
    return found;
}

status handle_protocol(efi::handle handle, const efi::guid* id, void** interface) {
    if (const status result = enter(service::handle_protocol, interface); failed(result)) {
        return result;
    }
    for (const protocol_entry& each : providers_of(*id)) {
        if (each.handle == handle) {
            *interface = each.interface;
            return status::success;
        }
    }
    return status::unsupported;
}

// Searches by protocol, whatever the search type says. The handles are packed as raw pointers and
// *size counts bytes, so two handles need twice a pointer's size.
status locate_handle(efi::search_type /*how*/, const efi::guid* id, void* /*key*/, uint32_t* size,
                     efi::handle* buffer) {
    if (const status result = enter(service::locate_handle); failed(result)) {
        return result;
    }
    std::string handles;
    for (const protocol_entry& each : providers_of(*id)) {
        handles += bytes_of<void*>(each.handle);
    }
    // An empty list needs its own answer, since deliver would report success for zero bytes.
    return handles.empty() ? status::not_found : deliver(handles, size, buffer);
}

// Compares the first node of the path with the whole path of each provider, so a provider must
// have a single node to be found. On a match *path moves on to the next node, for example by 5
// bytes behind a disk node of 5.
status locate_device_path(const efi::guid* id, const efi::device_path** path, efi::handle* device) {
    if (const status result = enter(service::locate_device_path, device); failed(result)) {
        return result;
    }
    const auto* const bytes = reinterpret_cast<const char*>(*path);
    for (const protocol_entry& each : providers_of(*id)) {
        if (each.path == std::string_view(bytes, (*path)->length)) {
            *path = reinterpret_cast<const efi::device_path*>(bytes + each.path.size());
            *device = each.handle;
            return status::success;
        }
    }
    return status::not_found;
}

status locate_protocol(const efi::guid* id, void* /*registration*/, void** interface) {
    if (const status result = enter(service::locate_protocol, interface); failed(result)) {
        return result;
    }
    const std::vector<protocol_entry> found = providers_of(*id);
    if (found.empty()) {
        return status::not_found;
    }
    *interface = found.front().interface;
    return status::success;
}

status disconnect_controller(efi::handle controller, efi::handle driver, efi::handle child) {
    const status result = enter(service::disconnect_controller);
    // Null for both asks to disconnect every driver from the controller. A narrower request can
    // succeed too, but is not recorded.
    if (!failed(result) && driver == nullptr && child == nullptr) {
        current().disconnected.insert(controller);
    }
    return result;
}

// Tables and the exit

status install_table(const efi::guid* id, void* table) {
    const status result = enter(service::install_table);
    // A null table asks for removal, which goes through even if the call is told to fail. A new
    // table is set on success alone.
    if (!failed(result) || table == nullptr) {
        current().set_table(*id, table);
    }
    return result;
}

status exit_boot_services(efi::handle image, uint32_t key) {
    if (const status result = enter(service::exit_boot_services); failed(result)) {
        return result;
    }
    // Image and key must both match. An outdated key leaves exited false, so the caller can fetch
    // the map again and retry with the new key.
    current().exited = image == current().image_handle && key == current().map_key;
    return current().exited ? status::success : status::invalid_parameter;
}

// Runtime services

status set_virtual_address_map(uint32_t size, uint32_t stride, uint32_t version, void* map) {
    if (const status result = enter(service::set_virtual_address_map); failed(result)) {
        return result;
    }
    // A failure that was asked for has returned by now, so it does not use up the one permitted
    // call.
    require(current().exited && !current().virtual_map, "the map is set once, after the exit");
    require(stride == current().descriptor_size && version == descriptor_version,
            "the virtual map has the firmware's layout");
    auto& entries = current().virtual_map.emplace();
    for (uint32_t offset = 0; offset < size; offset += stride) {
        // Steps by the stride but copies a single structure, which leaves out the padding. With a
        // stride of 48 and a size of 96, the offsets are 0 and 48.
        memcpy(&entries.emplace_back(), static_cast<char*>(map) + offset, sizeof entries[0]);
    }
    return status::success;
}

auto find_variable(const char16_t* name, const efi::guid& vendor) {
    return std::find_if(
        current().variables.begin(), current().variables.end(),
        [&](const variable& each) { return each.name == name && each.vendor == vendor; });
}

status get_variable(const char16_t* name, const efi::guid* vendor, uint32_t* attributes,
                    uint32_t* size, void* data) {
    if (const status result = enter(service::get_variable); failed(result)) {
        return result;
    }
    const auto found = find_variable(name, *vendor);
    if (found == current().variables.end()) {
        return status::not_found;
    }
    if (attributes != nullptr) {
        *attributes = found->attributes;
    }
    return deliver(found->data, size, data);
}

status set_variable(const char16_t* name, const efi::guid* vendor, uint32_t attributes,
                    uint32_t size, const void* /*data*/) {
    if (const status result = enter(service::set_variable); failed(result)) {
        return result;
    }
    const auto found = find_variable(name, *vendor);
    // Zero attributes and zero size spell a deletion. The variable must also exist, because
    // erasing the end iterator is undefined.
    require(attributes == 0 && size == 0 && found != current().variables.end(),
            "variables are only ever deleted");
    current().variables.erase(found);
    return status::success;
}

// The console

status output_string(efi::text_output_protocol* /*self*/, const char16_t* text) {
    // Recorded before enter, so the text is kept even if the call fails.
    current().console_pieces.emplace_back(text);
    return enter(service::output_string);
}

status read_key_stroke(efi::text_input_protocol* /*self*/, efi::input_key* key) {
    if (const status result = enter(service::read_key_stroke); failed(result)) {
        return result;
    }
    *key = {0, u'k'};
    // Reading uses up the key, so a second read answers not_ready. A failure above leaves it
    // pressed.
    return std::exchange(current().key_pressed, false) ? status::success : status::not_ready;
}

} // namespace

// Points the system table at the functions above. They reach their state through current(), so the
// same static tables can serve one machine after another, and the right machine must be current
// before this runs.
void connect_services(efi::system_table& system) {
    static efi::boot_services boot;
    boot.allocate_pages = allocate_pages;
    boot.free_pages = free_pages;
    boot.get_memory_map = get_memory_map;
    boot.allocate_pool = allocate_pool;
    boot.free_pool = free_pool;
    boot.create_event = create_event;
    boot.set_timer = set_timer;
    boot.wait_for_event = wait_for_event;
    boot.close_event = close_event;
    boot.handle_protocol = handle_protocol;
    boot.locate_handle = locate_handle;
    boot.locate_device_path = locate_device_path;
    boot.install_configuration_table = install_table;
    boot.exit_boot_services = exit_boot_services;
    boot.stall = stall;
    boot.disconnect_controller = disconnect_controller;
    boot.locate_protocol = locate_protocol;
    system.boot = &boot;

    static efi::runtime_services runtime;
    runtime.set_virtual_address_map = set_virtual_address_map;
    runtime.get_variable = get_variable;
    runtime.set_variable = set_variable;
    system.runtime = &runtime;

    static efi::text_input_protocol input;
    static efi::text_output_protocol output;
    // Filled in anew on each call, because key_event is an address inside the current machine and
    // wait_for_event compares against that address.
    input = {nullptr, read_key_stroke, key_event()};
    output = {nullptr, output_string};
    system.console_in = &input;
    system.console_out = &output;
}

} // namespace fake
