#include "tests/uefi/fixture.h"
#include "uefi/support/exit.h"
#include "uefi/support/pages.h"
#include "uefi/support/tables.h"

namespace {

using fake::ram_start;

void grow_map(fake::machine& machine, size_t descriptors) {
    machine.pages.map.insert(machine.pages.map.end(), descriptors, fake::free_region(0, 0x1000));
}

TEST(pages, whole_pages_end_at_or_below_the_maximum) {
    const struct {
        uint32_t size, maximum, address, held;
    } cases[] = {
        {1, any_address, ram_start + fake::ram_size - 0x1000, 0x1000},
        {4096, ram_start + 0x4ffe, ram_start + 0x3000, 0x1000},
        {4097, ram_start + 0x4fff, ram_start + 0x3000, 0x2000},
    };
    for (const auto& expected : cases) {
        tidy_machine machine;
        uint32_t address = 0;
        ASSERT_EQ(allocate_pages_below(expected.size, address, expected.maximum), status::success);
        EXPECT_THAT(machine.pages.held(), ElementsAre(testing::Pair(address, expected.held)));
        EXPECT_EQ(address, expected.address);
        release_pages(expected.size, address);
    }
}

TEST(pages, neither_the_size_nor_the_limit_wraps) {
    tidy_machine machine;
    uint32_t address = 7;
    EXPECT_EQ(allocate_pages_below(1, address, 0xffe), status::out_of_resources);
    EXPECT_EQ(allocate_pages_below(0xfffff001, address, any_address), status::out_of_resources);
    EXPECT_EQ(address, 7);

    machine.pages.map = {fake::free_region(0, address_space_size)};
    ASSERT_EQ(allocate_pages_below(0xfffff001, address, any_address), status::success);
    EXPECT_EQ(machine.unpublished().page_bytes, address_space_size);
    release_pages(0xfffff001, address);
}

TEST(memory_map, may_grow_by_32_descriptors_after_the_probe) {
    tidy_machine machine;
    machine.before(service::get_memory_map, 2, [&] { grow_map(machine, 32); });
    memory_map_snapshot* map = nullptr;
    ASSERT_EQ(fetch_memory_map(map, true), status::success);
    EXPECT_EQ(map->map_size, machine.pages.map.size() * machine.descriptor_size);
    EXPECT_EQ(map->map_key, machine.map_key);
    EXPECT_EQ(machine.table(boot_memory_map_table), map);
    EXPECT_EQ(machine.table_block(boot_memory_map_table).type, efi::memory_type::acpi_reclaim);
}

TEST(memory_map, a_failed_snapshot_leaves_nothing) {
    for (const bool install : {false, true}) {
        tidy_machine machine;
        machine.before(service::get_memory_map, 2, [&] { grow_map(machine, 33); });
        memory_map_snapshot* map = nullptr;
        EXPECT_EQ(fetch_memory_map(map, install), status::buffer_too_small);
        machine.fail(service::get_memory_map, status::device_error);
        EXPECT_EQ(fetch_memory_map(map, install), status::load_error);
        EXPECT_EQ(map, nullptr);
        EXPECT_THAT(machine.tables, IsEmpty());
    }
}

TEST(tables, the_first_match_is_found) {
    tidy_machine machine;
    EXPECT_EQ(find_configuration_table(initrd_table), nullptr);

    efi::guid near_miss = initrd_table;
    near_miss.data4[7] ^= 1;
    int records[3];
    efi::configuration_table entries[] = {
        {near_miss, &records[0]}, {initrd_table, &records[1]}, {initrd_table, &records[2]}};
    machine.system.tables = entries;
    machine.system.table_count = 3;
    EXPECT_EQ(find_configuration_table(initrd_table), &records[1]);
}

class leaving : public testing::Test {
protected:
    status leave() {
        return exit_boot_services_with_map(
            machine.image_handle, this, [](memory_map_snapshot& map, void* context) {
                auto& self = *static_cast<leaving*>(context);
                self.seen.push_back(map.map_size / map.descriptor_size);
                return self.seen.size() == self.failing_run ? status::timeout : status::success;
            });
    }

    void outdate_first_key(size_t new_descriptors) {
        machine.before(service::exit_boot_services, 1, [this, new_descriptors] {
            grow_map(machine, new_descriptors);
            ++machine.map_key;
            machine.calls.clear();
        });
    }

    bool map_is_installed() const { return machine.table(boot_memory_map_table) != nullptr; }

    tidy_machine machine;
    std::vector<uint32_t> seen; // The number of descriptors at each run of the callback.
    size_t failing_run = 0;
};

TEST_F(leaving, a_stale_key_is_renewed_without_other_services) {
    outdate_first_key(32);
    EXPECT_EQ(leave(), status::success);
    EXPECT_THAT(seen, ElementsAre(3, 35));
    EXPECT_THAT(machine.calls, ElementsAre(service::get_memory_map, service::exit_boot_services));
}

TEST_F(leaving, there_is_no_third_attempt) {
    machine.fail(service::exit_boot_services, status::invalid_parameter);
    EXPECT_EQ(leave(), status::invalid_parameter);
    EXPECT_EQ(machine.count(service::exit_boot_services), 2);
    EXPECT_TRUE(map_is_installed());
}

TEST_F(leaving, other_refusals_are_final) {
    machine.fail(service::exit_boot_services, status::unsupported, 1);
    EXPECT_EQ(leave(), status::unsupported);
    EXPECT_TRUE(map_is_installed());
}

TEST_F(leaving, a_map_that_outgrows_its_room_fails) {
    outdate_first_key(33);
    EXPECT_EQ(leave(), status::buffer_too_small);
    EXPECT_TRUE(map_is_installed());
}

TEST_F(leaving, a_failing_callback_withdraws_the_map_only_before_the_first_attempt) {
    failing_run = 1;
    EXPECT_EQ(leave(), status::timeout);
    EXPECT_FALSE(map_is_installed());

    failing_run = 3;
    outdate_first_key(0);
    EXPECT_EQ(leave(), status::timeout);
    EXPECT_TRUE(map_is_installed());
    EXPECT_FALSE(machine.exited);
}

} // namespace
