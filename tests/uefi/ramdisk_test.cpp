#include "uefi/features/ramdisk.h"

#include "tests/uefi/fake/devices.h"
#include "tests/uefi/fake/storage.h"
#include "tests/uefi/fixture.h"
#include "uefi/support/options.h"
#include "uefi/support/pages.h"

namespace {

class ramdisk : public testing::Test {
protected:
    ramdisk() {
        disk.files = {{u"a", {"one"}}, {u"b", {"two"}}};
        machine.set_load_options(u"initrd=a initrd=b");
    }

    status load() { return load_initial_ramdisk(&machine.image, any_address, limit, &installed); }

    /// The RAM disk that the kernel would find, or "none".
    std::string published() const {
        const auto* const record = machine.table<const initrd_record>(initrd_table);
        EXPECT_EQ(installed, record);
        if (record == nullptr) {
            return "none";
        }
        EXPECT_LE(record->base + record->size, limit);
        return {pointer_to<char>(record->base), record->size};
    }

    static constexpr uint32_t limit = fake::ram_start + 0x100000;
    tidy_machine machine;
    fake::volume disk;
    fake::measurer tpm;
    const initrd_record* installed = nullptr;
    const std::string from_loader =
        line("Loaded initrd from ORVEX_EFI_INITRD_MEDIA_GUID device path");
};

TEST_F(ramdisk, a_loader_comes_first_and_is_measured) {
    const fake::ramdisk_loader loader("offered");
    EXPECT_EQ(load(), status::success);
    EXPECT_EQ(published(), "offered");
    EXPECT_EQ(tpm.measurements.at(0).data, "offered");
    EXPECT_THAT(tpm.measurements.at(0).event, HasSubstr("Orvex initrd"));
    EXPECT_EQ(machine.take_console(), from_loader + line("Measured initrd data into PCR 9"));
}

TEST_F(ramdisk, files_are_joined_and_not_measured) {
    EXPECT_EQ(load(), status::success);
    EXPECT_EQ(published(), "onetwo");
    EXPECT_THAT(tpm.measurements, IsEmpty());
    EXPECT_EQ(machine.take_console(), line("Loaded initrd from command line option"));
}

TEST_F(ramdisk, having_none_is_no_failure) {
    EXPECT_EQ(load_initial_ramdisk(nullptr, any_address, any_address, nullptr), status::success);
    machine.fail(service::get_info, status::unsupported, 1);
    EXPECT_EQ(load(), status::success);
    machine.set_load_options(u"");
    EXPECT_EQ(load(), status::success);

    const fake::ramdisk_loader loader("offered");
    boot_option_flags.noinitrd = true;
    EXPECT_EQ(load(), status::success);
    EXPECT_EQ(published(), "none");
    EXPECT_EQ(machine.take_console(), line("ERROR: Failed to get file info"));
}

TEST_F(ramdisk, one_that_turns_out_empty_is_published_unmeasured) {
    fake::ramdisk_loader loader("offered");
    machine.before(service::load_file, 2, [&] { loader.bytes.clear(); });
    EXPECT_EQ(load(), status::success);
    EXPECT_EQ(published(), "");
    EXPECT_EQ(machine.take_console(), from_loader);
}

TEST_F(ramdisk, an_offer_without_pages_falls_back_to_files_or_fails) {
    const fake::ramdisk_loader loader("offered");
    machine.set_load_options(u"");
    machine.fail(service::allocate_pages, status::not_found, 1);
    EXPECT_EQ(load(), status::not_found);
    EXPECT_EQ(machine.take_console(), line("ERROR: Failed to load initrd: 0x8000000e"));

    machine.set_load_options(u"initrd=a");
    machine.fail(service::allocate_pages, status::not_found, 1);
    EXPECT_EQ(load(), status::success);
    EXPECT_EQ(published(), "one");
}

TEST_F(ramdisk, a_lack_of_memory_does_not_swap_a_measured_one_for_files) {
    const fake::ramdisk_loader loader("offered");
    machine.fail(service::allocate_pages, status::out_of_resources, 1);
    EXPECT_EQ(load(), status::out_of_resources);
    EXPECT_EQ(published(), "none");
    EXPECT_EQ(machine.count(service::read), 0);
    EXPECT_EQ(machine.take_console(), line("ERROR: Failed to load initrd: 0x80000009"));
}

TEST_F(ramdisk, other_failures_do_not_fall_back) {
    const fake::ramdisk_loader loader("offered");
    const std::tuple<service, size_t, status> cases[] = {
        {service::locate_device_path, 1, status::not_ready},
        {service::load_file, 1, status::load_error},
        {service::allocate_pages, 1, status::not_ready},
        {service::load_file, 2, status::load_error},
        {service::allocate_pool, 2, status::not_ready},
        {service::install_table, 1, status::not_ready},
    };
    for (const auto& [which, nth, result] : cases) {
        machine.fail(which, status::not_ready, nth);
        EXPECT_EQ(load(), result);
        EXPECT_EQ(published(), "none");
        EXPECT_THAT(machine.take_console(),
                    EndsWith(line(result == status::load_error
                                      ? "ERROR: Failed to load initrd: 0x80000001"
                                      : "ERROR: Failed to load initrd: 0x80000006")));
    }
}

TEST_F(ramdisk, a_loader_cannot_claim_more_than_it_had_room_for) {
    fake::ramdisk_loader loader("offered");
    loader.surplus = 0x1000;
    EXPECT_EQ(load(), status::load_error);
    EXPECT_EQ(published(), "none");
}

TEST_F(ramdisk, pages_are_released_by_the_size_that_was_allocated) {
    machine.fail(service::install_table, status::device_error);
    fake::ramdisk_loader loader("");
    for (const size_t final_size : {1U, 0x5000U}) {
        loader.bytes.resize(0x3000);
        machine.before(service::load_file, 2,
                       [&loader, final_size] { loader.bytes.resize(final_size); });
        EXPECT_TRUE(failed(load()));
        EXPECT_THAT(machine.pages.held(), IsEmpty());
    }
}

} // namespace
