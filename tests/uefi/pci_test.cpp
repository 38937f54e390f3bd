#include "uefi/features/pci.h"

#include "tests/uefi/fake/devices.h"
#include "tests/uefi/fixture.h"

#include <list>

namespace {

TEST(pci, drivers_behind_bridges_go_before_the_bridges_stop) {
    const struct {
        uint32_t bus;
        uint16_t device_class, command;
        bool keeps_drivers;
        uint16_t command_after;
    } cases[] = {
        {0, 0x0604, 0x0107, true, 0x0103},  {2, 0x0604, 0x0004, false, 0x0000},
        {0, 0x0604, 0x0003, true, 0x0003},  {0, 0x0200, 0x0007, true, 0x0007},
        {1, 0x0200, 0x0007, false, 0x0007}, {1, 0x0300, 0x0007, true, 0x0007},
        {1, 0x0380, 0x0007, false, 0x0007},
    };
    tidy_machine machine;
    std::list<fake::pci_function> functions;
    for (const auto& each : cases) {
        functions.emplace_back(each.bus, each.device_class, each.command);
    }
    machine.before(service::disconnect_controller, fake::machine::every_call,
                   [&] { EXPECT_EQ(machine.count(service::pci_write), 0); });
    stop_pci_bridge_dma();

    auto function = functions.begin();
    for (const auto& each : cases) {
        EXPECT_EQ(function->has_drivers(), each.keeps_drivers);
        EXPECT_EQ(function->command, each.command_after);
        ++function;
    }
    EXPECT_EQ(machine.count(service::pci_write), 2);
}

TEST(pci, no_devices_are_no_failure) {
    tidy_machine machine;
    stop_pci_bridge_dma();
    EXPECT_EQ(machine.take_console(), "");
}

TEST(pci, a_failure_costs_one_bridge_or_all) {
    const struct {
        service which;
        uint32_t nth;
        std::string console;
        uint16_t second_command;
    } cases[] = {
        {service::locate_handle, 1, line("ERROR: Failed to locate PCI I/O handles'"), 4},
        {service::allocate_pool, 1, line("ERROR: Failed to allocate memory for 'pci_handle'"), 4},
        {service::locate_handle, 2, line("ERROR: Failed to locate PCI I/O handles'"), 4},
        {service::pci_read, 2, "", 0},
        {service::pci_write, 1, line("ERROR: Failed to disable PCI busmastering"), 0},
    };
    for (const auto& [which, nth, console, second_command] : cases) {
        tidy_machine machine;
        fake::pci_function first(0, 0x0604, 4);
        fake::pci_function second(0, 0x0604, 4);
        machine.fail(which, status::device_error, nth);
        stop_pci_bridge_dma();
        EXPECT_EQ(machine.take_console(), console);
        EXPECT_EQ(first.command, 4);
        EXPECT_EQ(second.command, second_command);
    }
}

} // namespace
