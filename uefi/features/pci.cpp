#include "uefi/features/pci.h"

#include "include/efi/protocols.h"
#include "uefi/support/console.h"
#include "uefi/support/pool.h"

#include <span>

namespace {

// Configuration space
constexpr uint32_t command_register = 0x04;
constexpr uint16_t command_bus_master = 0x0004;
constexpr uint32_t class_register = 0x0a;
constexpr uint16_t class_vga = 0x0300;
constexpr uint16_t class_pci_bridge = 0x0604;

efi::pci_io_protocol* pci_function(efi::handle handle) {
    efi::pci_io_protocol* pci = nullptr;
    return failed(handle_protocol(handle, pci)) ? nullptr : pci;
}

bool read_config(efi::pci_io_protocol* pci, uint32_t offset, uint16_t& value) {
    return !failed(pci->read_config(pci, efi::pci_width::uint16, offset, 1, &value));
}

bool is_behind_bridge(efi::pci_io_protocol* pci) {
    uint32_t segment;
    uint32_t bus;
    uint32_t device;
    uint32_t function;
    return !failed(pci->get_location(pci, &segment, &bus, &device, &function)) && bus != 0;
}

/// A VGA controller keeps its driver, or the kernel would lose the frame buffer.
void disconnect_drivers(efi::handle handle) {
    efi::pci_io_protocol* const pci = pci_function(handle);
    uint16_t device_class;
    if (pci != nullptr && is_behind_bridge(pci) && read_config(pci, class_register, device_class) &&
        device_class != class_vga) {
        ignore(boot_services().disconnect_controller(handle, nullptr, nullptr));
    }
}

void stop_bus_mastering(efi::handle handle) {
    efi::pci_io_protocol* const pci = pci_function(handle);
    uint16_t device_class;
    uint16_t command;
    if (pci == nullptr || !read_config(pci, class_register, device_class) ||
        device_class != class_pci_bridge || !read_config(pci, command_register, command) ||
        (command & command_bus_master) == 0) {
        return;
    }
    command ^= command_bus_master;
    if (failed(pci->write_config(pci, efi::pci_width::uint16, command_register, 1, &command))) {
        log_message(LOG_ERROR "Failed to disable PCI busmastering\n");
    }
}

} // namespace

void stop_pci_bridge_dma() {
    uint32_t size = 0;
    const status probe = locate_handles(efi::pci_io_protocol::id, size, nullptr);
    if (probe == status::success || probe == status::not_found) {
        return;
    }

    pool_block<efi::handle> buffer;
    if (probe == status::buffer_too_small && failed(buffer.allocate(size))) {
        log_message(LOG_ERROR "Failed to allocate memory for 'pci_handle'\n");
        return;
    }
    if (probe != status::buffer_too_small ||
        failed(locate_handles(efi::pci_io_protocol::id, size, buffer.get()))) {
        log_message(LOG_ERROR "Failed to locate PCI I/O handles'\n");
        return;
    }

    // The drivers go first, while their devices can still finish what they are doing.
    const std::span handles(buffer.get(), size / sizeof(efi::handle));
    for (const efi::handle handle : handles) {
        disconnect_drivers(handle);
    }
    for (const efi::handle handle : handles) {
        stop_bus_mastering(handle);
    }
}
