/*
 * Plays the firmware's devices for the tests. Each device derives from a UEFI protocol, which is a
 * table of functions, and adds its own state; its constructor fills in the table and registers it
 * with the current machine, so a machine has to exist first. The stub calls through the table, and
 * the function casts self back to the device. Calls pass through enter(), whose status may be a
 * failure that the test asked for. The rest builds event logs byte by byte.
 */
#include "tests/uefi/fake/devices.h"

#include <cstring>
#include <numeric>

namespace fake {
namespace {

std::string joined(const std::vector<std::string>& parts) {
    return std::accumulate(parts.begin(), parts.end(), std::string());
}

// Takes a size_t so that lengths can be passed as they are; the low 32 bits are kept.
std::string word(size_t value) {
    return bytes_of(static_cast<uint32_t>(value));
}

// Graphics

status query_display(efi::graphics_output_protocol* self, uint32_t number, uint32_t* size,
                     efi::graphics_mode_info** info) {
    const status result = enter(service::query_mode, info);
    // The operand of sizeof is not evaluated, so *info need not point anywhere yet. The caller
    // gets a copy from the pool and has to free it, as UEFI prescribes.
    if (!failed(result)) {
        *size = sizeof **info;
        *info = static_cast<efi::graphics_mode_info*>(
            current().pool.copy(&static_cast<display*>(self)->modes.at(number), *size));
    }
    return result;
}

status switch_display(efi::graphics_output_protocol* self, uint32_t number) {
    const status result = enter(service::set_mode);
    // A failed switch leaves the old mode in place. The info points into modes, not to a copy, so
    // that vector must not grow afterwards.
    if (!failed(result)) {
        self->mode->number = number;
        self->mode->info = &static_cast<display*>(self)->modes.at(number);
    }
    return result;
}

// Entropy

status generate(efi::rng_protocol* self, const efi::guid* algorithm, uint32_t size,
                uint8_t* buffer) {
    if (const status result = enter(service::get_rng); failed(result)) {
        return result;
    }
    // No algorithm means the default one; the raw one works if the device has it, and others are
    // unsupported.
    if (algorithm != nullptr && (*algorithm != efi::rng_protocol::algorithm_raw ||
                                 !static_cast<generator*>(self)->has_raw)) {
        return status::unsupported;
    }
    // The fill byte tells a test which algorithm the seed came from.
    memset(buffer, algorithm != nullptr ? 'R' : 'D', size);
    return status::success;
}

// Measured boot

status find_log(efi::measurement_protocol* self, efi::log_format format, uint64_t* location,
                uint64_t* last_entry, uint8_t* truncated) {
    *location = *last_entry = 0xdead0;
    // The addresses already hold a junk value here, so a caller that overlooks the failure ends up
    // with an address that is plainly wrong.
    if (const status result = enter(service::get_event_log); failed(result)) {
        return result;
    }
    const auto& logs = static_cast<measurer*>(self)->logs;
    // A format without a log is refused, which is how a test makes the stub try another one.
    if (!logs.contains(format)) {
        return status::invalid_parameter;
    }
    *location = logs.at(format).location;
    *last_entry = logs.at(format).last_entry;
    *truncated = 1;
    return status::success;
}

status measure(efi::measurement_protocol* self, uint64_t flags, uint64_t data, uint64_t size,
               const efi::tagged_event* event) {
    require(flags == 0, "an event is both extended and logged");
    const status result = enter(service::hash_log_extend_event);
    if (!failed(result)) {
        // Copies the bytes at once, since the caller may free its buffers after the call.
        static_cast<measurer*>(self)->measurements.push_back(
            {{reinterpret_cast<const char*>(data), size},
             {reinterpret_cast<const char*>(event), event->size}});
    }
    return result;
}

// The offset of 100 keeps the index apart from the PCR number, so that mixing them up shows in the
// event.
status map_pcr(efi::cc_measurement_protocol* /*self*/, uint32_t pcr, uint32_t* index) {
    *index = pcr + 100;
    return enter(service::map_pcr);
}

// PCI

status read_pci(efi::pci_io_protocol* self, efi::pci_width width, uint32_t offset, uint32_t count,
                void* buffer) {
    // Offset 4 is the command register and 10 the class with its subclass, each 16 bits wide.
    // Another access means that the stub reads something new and the fake has to learn it.
    require(width == efi::pci_width::uint16 && count == 1 && (offset == 4 || offset == 10),
            "only the command and the class are read");
    const auto& function = *static_cast<pci_function*>(self);
    memcpy(buffer, offset == 4 ? &function.command : &function.device_class, 2);
    return enter(service::pci_read);
}

status write_pci(efi::pci_io_protocol* self, efi::pci_width width, uint32_t offset, uint32_t count,
                 void* buffer) {
    require(width == efi::pci_width::uint16 && count == 1 && offset == 4,
            "only the command is written");
    const status result = enter(service::pci_write);
    // A write that fails must not change the command, or a test could not tell it from one that
    // worked.
    if (!failed(result)) {
        memcpy(&static_cast<pci_function*>(self)->command, buffer, 2);
    }
    return result;
}

// The bus is the part that differs between devices; the other numbers are fixed.
status locate_pci(efi::pci_io_protocol* self, uint32_t* segment, uint32_t* bus, uint32_t* device,
                  uint32_t* function) {
    *segment = *device = *function = 1;
    *bus = static_cast<pci_function*>(self)->bus;
    return enter(service::pci_location);
}

// Memory attributes

template <typename Action>
status for_pages(service which, efi::memory_attribute_protocol* self, uint64_t start, uint64_t size,
                 Action action) {
    const status result = enter(which);
    for (uint64_t page = start; !failed(result) && page < start + size; page += efi::page_size) {
        action(static_cast<memory_attributes*>(self)->pages.at((page - memory_attributes::base) /
                                                               efi::page_size));
    }
    return result;
}

status get_bits(efi::memory_attribute_protocol* self, uint64_t start, uint64_t size,
                uint64_t* bits) {
    return for_pages(service::get_attributes, self, start, size,
                     [=](uint64_t page) { *bits = page; });
}

status set_bits(efi::memory_attribute_protocol* self, uint64_t start, uint64_t size,
                uint64_t bits) {
    return for_pages(service::set_attributes, self, start, size,
                     [=](uint64_t& page) { page |= bits; });
}

status clear_bits(efi::memory_attribute_protocol* self, uint64_t start, uint64_t size,
                  uint64_t bits) {
    return for_pages(service::clear_attributes, self, start, size,
                     [=](uint64_t& page) { page &= ~bits; });
}

} // namespace

// A scan line is 16 pixels longer than the picture, 1040 for a width of 1024, so that taking one
// for the other is noticed.
efi::graphics_mode_info mode(uint32_t width, uint32_t height, efi::pixel_format format,
                             efi::pixel_masks masks) {
    return {0, width, height, format, masks, width + 16};
}

// The protocol points to state inside this object and state.info into modes, so a display must
// stay where it was built. The parameter has been moved from by the time the body runs, which is
// why the body uses modes.
display::display(std::vector<efi::graphics_mode_info> all_modes, uint32_t first)
    : graphics_output_protocol{query_display, switch_display, nullptr, &state},
      modes(std::move(all_modes)) {
    state.max_mode = static_cast<uint32_t>(modes.size());
    state.number = first;
    state.info = &modes.at(first);
    state.framebuffer_base = 0x3c000000;
    current().add_protocol(this, this);
}

void display::become_console() {
    // Adds a second protocol, without an interface, to the handle that the display already has.
    current().add_protocol<efi::console_out_device>(this, nullptr);
}

generator::generator() : rng_protocol{nullptr, generate} {
    current().add_protocol(this, this);
}

// Both kinds of measurement share this layout, and the given id decides which one the stub finds.
// Just the confidential computing kind can map a PCR.
measurer::measurer(const efi::guid& protocol)
    : cc_measurement_protocol{{nullptr, find_log, measure}, protocol == id ? map_pcr : nullptr} {
    current().protocols.push_back({reinterpret_cast<efi::handle>(this), protocol, this, {}});
}

// The last entry is the start of the last event: for events of 65, 73 and 75 bytes it is location
// + 138. The list must not be empty, as back() is used.
void measurer::set_log(efi::log_format format, const std::vector<std::string>& events) {
    const std::string log = joined(events);
    const uint32_t location = current().pages.place(log);
    logs[format] = {location, location + log.size() - events.back().size()};
}

// The data size is at offset 28, after the index, the type and a 20-byte digest, and the data
// starts at 32.
std::string event_1_2(uint32_t type, const std::string& data) {
    return word(0) + word(type) + std::string(20, '\0') + word(data.size()) + data;
}

// Lists two algorithms, each as a 16-bit id with the digest size in the upper half: 4 with 20
// bytes and 0x0b with 32. The last byte is the length of the vendor data, which is absent.
std::string spec_id_event() {
    return event_1_2(3, std::string("Spec ID Event03") + '\0' + word(0) + word(0x02000200) +
                            word(2) + word(20 << 16 | 0x04) + word(32 << 16 | 0x0b) + '\0');
}

// The digests come in the opposite order to the list in spec_id_event(), so a reader has to look
// up each size by its id.
std::string agile_event(const std::string& data, uint32_t type) {
    return word(7) + word(type) + word(2) + bytes_of<uint16_t>(0x0b) + std::string(32, 'd') +
           bytes_of<uint16_t>(0x04) + std::string(20, 'd') + word(data.size()) + data;
}

void set_final_events(const efi::guid& id, const std::vector<std::string>& events) {
    // The version and the number of events take 8 bytes each, and the events follow without a gap.
    const std::string head = bytes_of<uint64_t>(1) + bytes_of<uint64_t>(events.size());
    current().set_table(id, pointer_to(current().pages.place(head + joined(events))));
}

// The table starts out empty and gets the three functions that the fake supports; the other
// entries stay null.
pci_function::pci_function(uint32_t on_bus, uint16_t of_class, uint16_t first_command)
    : pci_io_protocol{}, bus(on_bus), device_class(of_class), command(first_command) {
    read_config = read_pci;
    write_config = write_pci;
    get_location = locate_pci;
    current().add_protocol(this, this);
}

bool pci_function::has_drivers() {
    // The handle is the device's own address, the one under which it was registered.
    return !current().disconnected.contains(reinterpret_cast<efi::handle>(this));
}

memory_attributes::memory_attributes(uint64_t initial)
    : memory_attribute_protocol{get_bits, set_bits, clear_bits}, pages(4, initial) {
    current().add_protocol(this, this);
}

} // namespace fake
