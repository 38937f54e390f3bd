/*
 * Runs whole boots against a fake machine and judges them from outside. A test first sets the load
 * options, processor or memory map, and may make one firmware call fail or change something just
 * before a call; then boot() runs from start to end in one go. The outcome tells whether the
 * kernel was entered, the boot returned a status or the machine halted. The console text and the
 * installed tables show how it got there.
 */
#include "tests/uefi/fake/full_machine.h"
#include "tests/uefi/fixture.h"

namespace {

using fake::outcome;

TEST(boot, a_bare_machine_enters_the_kernel) {
    fake::machine machine;
    const outcome boot = machine.boot();
    ASSERT_EQ(boot.end, outcome::entered_kernel);
    EXPECT_EQ(boot.destination, fake::ram_start + 0x8000);
    EXPECT_EQ(machine.take_console(),
              line("Booting Orvex Kernel...") + line("Entering in SVC mode with MMU enabled") +
                  line("Generating empty DTB") + line("Exiting boot services..."));
    EXPECT_EQ(machine.tables.size(), 3);
    // The explicit length matters: a plain literal would end at its first NUL and compare as an
    // empty string.
    EXPECT_EQ(text_of(machine.table_block(memreserve_table).bytes), std::string(16, '\0'));
}

// The console is compared as one text, so a message that is added, lost or moved fails here just
// as a table out of order does.
TEST(boot, a_full_machine_publishes_every_table_in_order) {
    fake::full_machine machine(
        {.ramdisk_loader = true, .confidential = false, .secure_boot = true});
    machine.set_load_options(u"efi=debug,disable_early_pci_dma video=efifb:auto");
    const outcome boot = machine.boot();
    ASSERT_EQ(boot.end, outcome::entered_kernel);
    EXPECT_EQ(machine.audit(boot), "");
    EXPECT_EQ(machine.take_console(),
              line("Booting Orvex Kernel...") +
                  line("DEBUG: image addr == 0x40008000, reserve_addr == 0x40003000") +
                  line("Entering in SVC mode with MMU enabled") +
                  line("Loaded initrd from ORVEX_EFI_INITRD_MEDIA_GUID device path") +
                  line("Measured initrd data into PCR 9") + line("UEFI Secure Boot is enabled.") +
                  line("Using DTB from configuration table") + line("Exiting boot services..."));
    EXPECT_EQ(machine.screen.state.number, 2);
    // Drivers count as present until the stub disconnects the device's handle, so this shows that
    // the PCI option took effect.
    EXPECT_FALSE(machine.network.has_drivers());

    std::vector<std::pair<efi::guid, efi::memory_type>> published;
    for (const auto& [id, table] : machine.tables) {
        // Keeps the tables whose memory is still a held pool block. Entries that point elsewhere,
        // such as those the machine had from the start, drop out.
        if (machine.pool.held.contains(table)) {
            published.emplace_back(id, machine.table_block(id).type);
        }
    }
    using enum efi::memory_type;
    using testing::Pair;
    // ElementsAre fixes the order as well as the set, and the memory type is part of the match:
    // the kernel may reuse loader data early, while ACPI reclaim memory stays until the kernel
    // gives it up.
    EXPECT_THAT(
        published,
        ElementsAre(Pair(cpu_state_table, loader_data), Pair(framebuffer_table, acpi_reclaim),
                    Pair(tpm_event_log_table, acpi_reclaim), Pair(initrd_table, loader_data),
                    Pair(random_seed_table, acpi_reclaim), Pair(memreserve_table, loader_data),
                    Pair(boot_memory_map_table, acpi_reclaim)));
}

TEST(boot, quiet_says_nothing_and_pci_is_left_alone) {
    fake::full_machine machine({});
    machine.set_load_options(u"quiet");
    EXPECT_EQ(machine.boot().end, outcome::entered_kernel);
    EXPECT_EQ(machine.take_console(), "");
    // Without the efi= option no device may be touched, not even to read its class.
    EXPECT_EQ(machine.count(service::pci_read), 0);
}

TEST(boot, a_foreign_system_table_is_not_called) {
    tidy_machine machine;
    // Flips one bit in the upper half, which a comparison of just the low 32 bits would miss.
    machine.system.header.signature ^= 1ULL << 40;
    EXPECT_EQ(machine.boot().result, status::invalid_parameter);
    EXPECT_THAT(machine.calls, IsEmpty());
    // The pointer is set even though the table behind it is refused.
    EXPECT_EQ(saved_system_table, &machine.system);
}

// Each row fails one call and expects the exact status and the exact messages, from the step that
// failed up to the last caller that reports.
TEST(boot, each_step_reports_its_own_failure) {
    const auto error = [](const std::string& text) { return line("ERROR: " + text); };
    const std::string closing = error("Failed to update FDT and exit boot services");
    const std::string no_map = error("Unable to retrieve UEFI memory map.") + closing;
    const std::string no_exit = error("Exit boot services failed.") + closing;
    const std::string no_room = error("Unable to allocate memory for uncompressed kernel.") +
                                error("Failed to relocate kernel");
    constexpr status injected = status::device_error;
    // For a failure that is reported but does not stop the boot, so that success is returned along
    // with an error message.
    constexpr status goes_on = status::success;
    const struct {
        service which;
        // Counts the calls of this service from 1. The rows rely on the order of calls: the first
        // pool block is for the command line, the second for parsing it. A new allocation in the
        // stub shifts the rows after it.
        uint32_t nth;
        // What boot() returns, which need not be the injected status: a failed third
        // get_memory_map comes back as load_error, not device_error.
        status result;
        std::string console;
    } cases[] = {
        {service::handle_protocol, 1, injected, error("Failed to get loaded image protocol")},
        {service::allocate_pool, 1, status::out_of_resources,
         error("getting command line via LOADED_IMAGE_PROTOCOL")},
        {service::allocate_pool, 2, injected, error("Failed to parse options")},
        {service::allocate_pool, 3, injected, no_room},
        {service::allocate_pages, 1, status::not_found, no_room},
        {service::allocate_pool, 4, injected, error("allocate_pool() failed")},
        {service::install_table, 1, injected, error("install_configuration_table() failed")},
        {service::allocate_pool, 5, goes_on, error("Failed to allocate memreserve entry!")},
        {service::install_table, 2, goes_on, error("Failed to install memreserve config table!")},
        {service::get_memory_map, 3, status::load_error, no_map},
        {service::allocate_pool, 6, injected, no_map},
        {service::allocate_pages, 2, status::load_error,
         error("Unable to allocate memory for new device tree.") + closing},
        {service::install_table, 3, status::load_error, no_exit},
        {service::exit_boot_services, 1, status::load_error, no_exit},
    };
    for (const auto& [which, nth, result, console] : cases) {
        fake::machine machine;
        // Hides the progress messages, so that the console holds nothing but the errors.
        machine.set_load_options(u"quiet");
        machine.fail(which, injected, nth);
        EXPECT_EQ(machine.boot().result, result) << console;
        EXPECT_EQ(machine.take_console(), console);
    }
}

// Entries of size 0 cannot be counted or stepped through. The boot is expected to stop the machine
// here, not to return a status.
TEST(boot, a_descriptor_size_of_zero_halts) {
    fake::machine machine;
    machine.descriptor_size = 0;
    EXPECT_EQ(machine.boot().end, outcome::halted);
}

// Each row puts the kernel into a region of its own and checks where the RAM disk ends. For a
// kernel at 0x20400000 the limit is 0x20400000 + 0x20000000 = 0x40400000, and the disk ends right
// there. For 0xe0000000 the sum is 2^32, which would be 0 in 32 bits; the disk then goes to the
// top of RAM.
TEST(boot, the_ram_disk_lies_within_512_mib_of_the_kernel) {
    constexpr uint32_t kernel_room = 34 << 20;
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x20200000, fake::ram_start},
        {0x20400000, fake::ram_start + 0x400000},
        {0xe0000000, fake::ram_start + fake::ram_size}, // The limit does not wrap around to 0.
    };
    for (const auto& [kernel_base, ramdisk_end] : cases) {
        fake::machine machine;
        const fake::ramdisk_loader loader("disk");
        // The region goes to the front of the map; the assertion on the destination confirms that
        // the kernel took it.
        machine.pages.map.insert(machine.pages.map.begin(),
                                 fake::free_region(kernel_base, kernel_room));
        // Takes away what the kernel has given back of its room.
        machine.before(service::load_file, 1, [&] {
            // Runs once the kernel has its place. What is left of the added region must go, or the
            // disk could land there and the limit would not be tested.
            std::erase_if(machine.pages.map, [](const efi::memory_descriptor& each) {
                return each.type == efi::memory_type::conventional &&
                       each.physical_start != fake::ram_start;
            });
        });
        ASSERT_EQ(machine.boot().destination, kernel_base + 0x8000);
        const auto* const disk = machine.table<const initrd_record>(initrd_table);
        // The disk's four bytes take one page, so its end is the base plus 0x1000. A missing
        // record is written as ram_start, which is how the first row says that no disk was loaded.
        EXPECT_EQ(disk != nullptr ? disk->base + 0x1000 : fake::ram_start, ramdisk_end);
    }
}

// The record is two pairs of mode and control register, one from the start and one from late in
// the boot. In HYP mode the third value of cpu is recorded, otherwise the second: 0x200 against
// 0x101. Bit 0 of that value decides the message, so 0x200 reads as MMU disabled and 0x101 as
// enabled. System mode, 0x1f, is announced as SVC too.
TEST(cpu_state, records_the_control_register_of_each_moment) {
    constexpr uint32_t system_mode = 0x1f;
    const struct {
        uint32_t entry_mode, exit_mode;
        const char* message;
        std::string record;
    } cases[] = {
        {PSR_MODE_HYP | PSR_I, PSR_MODE_HYP, "Entering in HYP mode with MMU disabled",
         word(0x9a) + word(0x200) + word(0x1a) + word(0x201)},
        {system_mode, PSR_MODE_SVC, "Entering in SVC mode with MMU enabled",
         word(0x1f) + word(0x101) + word(0x13) + word(0x100)},
    };
    for (const auto& expected : cases) {
        fake::machine machine;
        machine.cpu = {expected.entry_mode, 0x101, 0x200};
        // Changes the processor between the two readings, so that a record which repeats the first
        // pair is noticed.
        machine.before(service::set_virtual_address_map, 1, [&] {
            machine.cpu = {expected.exit_mode, 0x100, 0x201};
        });
        ASSERT_EQ(machine.boot().end, outcome::entered_kernel);
        EXPECT_THAT(machine.take_console(), HasSubstr(line(expected.message)));
        EXPECT_EQ(text_of(machine.table_block(cpu_state_table).bytes), expected.record);
    }
}

TEST(cpu_state, a_processor_without_lpae_is_refused) {
    for (uint32_t vmsa = 0; vmsa < 16; ++vmsa) {
        fake::full_machine machine({});
        const size_t firmware_tables = machine.tables.size();
        // The low four bits of the constant are 0, so the OR puts vmsa there unchanged.
        machine.cpu.id_mmfr0 = 0x10201150 | vmsa;
        const outcome boot = machine.boot();
        EXPECT_EQ(machine.audit(boot), "");
        // Values from 8 up are refused although they exceed 5, which fits a signed four-bit field
        // where 8 stands for -8.
        EXPECT_EQ(boot.result, vmsa >= 5 && vmsa <= 7 ? status::success : status::unsupported);
        if (failed(boot.result)) {
            EXPECT_THAT(machine.take_console(),
                        EndsWith(line("ERROR: This LPAE kernel is not supported by your CPU")));
            // A refusal must leave no table of the stub behind in the firmware's list.
            EXPECT_EQ(machine.tables.size(), firmware_tables);
        }
    }
}

} // namespace
