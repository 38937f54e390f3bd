// Fails each firmware call of a full boot in turn. The fake itself objects to a double free and to
// a boot service after the exit; the audit checks the rest.
#include "tests/uefi/fake/full_machine.h"
#include "tests/uefi/fixture.h"

namespace {

struct scene {
    fake::equipment has;
    const char16_t* options;
};

constexpr scene scenes[] = {
    {{.ramdisk_loader = true, .confidential = false, .secure_boot = false},
     u"dtb=Disk(1)/tree video=efifb:list efi=debug,disable_early_pci_dma"},
    {{.ramdisk_loader = false, .confidential = true, .secure_boot = false},
     u"initrd=a initrd=Disk(1)/dir/b dtb=tree video=efifb:1024x768 efi=novamap"},
    {{.ramdisk_loader = true, .confidential = false, .secure_boot = true},
     u"initrd=a dtb=tree video=efifb:auto"},
};

/// The first key is stale, so that the retry is swept as well.
fake::outcome boot(fake::full_machine& machine, const scene& setting) {
    machine.set_load_options(setting.options);
    machine.before(service::exit_boot_services, 1, [&] { ++machine.map_key; });
    return machine.boot();
}

std::vector<service> calls_of_a_good_boot(const scene& setting) {
    fake::full_machine machine(setting.has);
    EXPECT_EQ(boot(machine, setting).end, fake::outcome::entered_kernel);
    return machine.calls;
}

/// Only these can keep the kernel from its memory, its tree or the exit.
bool may_end_the_boot(service which) {
    return std::set{service::allocate_pages,
                    service::allocate_pool,
                    service::get_memory_map,
                    service::handle_protocol,
                    service::install_table,
                    service::exit_boot_services,
                    service::locate_protocol,
                    service::locate_device_path,
                    service::convert_text,
                    service::open_volume,
                    service::open,
                    service::get_info,
                    service::read}
        .contains(which);
}

/// No feature may end the boot: these are the last words of the steps that may.
auto ends_in_a_fatal_message() {
    const auto error = [](const std::string& text) { return EndsWith(line("ERROR: " + text)); };
    return testing::AnyOf(error("Failed to get loaded image protocol"),
                          error("getting command line via LOADED_IMAGE_PROTOCOL"),
                          error("Failed to parse options"), error("Failed to relocate kernel"),
                          error("allocate_pool() failed"),
                          error("install_configuration_table() failed"),
                          error("Failed to update FDT and exit boot services"));
}

class failure_sweep : public testing::TestWithParam<status> {};

TEST_P(failure_sweep, every_boot_goes_on_or_returns_tidily) {
    for (const scene& setting : scenes) {
        const std::vector<service> calls = calls_of_a_good_boot(setting);
        for (size_t index = 0; index < calls.size(); ++index) {
            SCOPED_TRACE(testing::Message() << "scene " << &setting - scenes << ", call " << index);
            fake::full_machine machine(setting.has);
            machine.fail_call(index, GetParam());
            const fake::outcome result = boot(machine, setting);
            EXPECT_EQ(machine.audit(result), "");
            if (result.end == fake::outcome::returned) {
                EXPECT_TRUE(may_end_the_boot(calls[index]));
                EXPECT_THAT(machine.take_console(), ends_in_a_fatal_message());
            }
        }
    }
}

// One status that means nothing to the stub, and those that it takes a turn on.
INSTANTIATE_TEST_SUITE_P(with, failure_sweep,
                         testing::Values(status::device_error, status::not_found,
                                         status::unsupported, status::out_of_resources,
                                         status::invalid_parameter, status::not_ready));

TEST(failure_sweep_scenes, reach_every_service_that_a_boot_can_use) {
    std::set<service> reached = {service::stall}; // Only after a failure, and so during the sweep.
    for (const scene& setting : scenes) {
        const std::vector<service> calls = calls_of_a_good_boot(setting);
        reached.insert(calls.begin(), calls.end());
    }
    EXPECT_EQ(reached.size(), static_cast<size_t>(service::get_attributes));
}

} // namespace
