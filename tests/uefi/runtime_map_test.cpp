#include "tests/uefi/fixture.h"
#include "uefi/support/memory_map.h"

namespace {

using fake::outcome;
using fake::runtime_region;

class runtime_map : public testing::Test {
protected:
    runtime_map() {
        machine.pages.map = {
            runtime_region(0x3f000000, 0x400000), runtime_region(0x3fe12000, 0x3000),
            fake::free_region(fake::ram_start, fake::ram_size), runtime_region(0x3fc00000, 0x10000),
            runtime_region(0x140000000, 0x200000)};
    }

    /// Boots, and returns the virtual addresses that are set in the kernel's map.
    std::vector<uint64_t> kernel_addresses() {
        std::vector<uint64_t> addresses;
        EXPECT_EQ(machine.boot().end, outcome::entered_kernel);
        for (const efi::memory_descriptor& entry :
             descriptor_range(*machine.table<memory_map_snapshot>(boot_memory_map_table))) {
            if (entry.virtual_start != 0) {
                addresses.push_back(uint64_t{entry.virtual_start});
            }
        }
        return addresses;
    }

    std::vector<uint64_t> firmware_addresses() const {
        std::vector<uint64_t> addresses;
        for (const efi::memory_descriptor& entry : machine.virtual_map.value()) {
            addresses.push_back(uint64_t{entry.virtual_start});
        }
        return addresses;
    }

    void expect_no_virtual_map() {
        EXPECT_THAT(kernel_addresses(),
                    ElementsAre(0x3f000000, 0x3fe12000, 0x3fc00000, 0x140000000));
        EXPECT_EQ(machine.count(service::set_virtual_address_map), 0);
    }

    fake::machine machine;
    efi::runtime_properties properties = {1, 8, 0x80};
    const std::vector<uint64_t> assigned = {0x20000000, 0x20402000, 0x20410000, 0x20600000};
};

TEST_F(runtime_map, regions_keep_their_alignment) {
    machine.set_table(efi::runtime_properties_table, &properties);
    EXPECT_EQ(kernel_addresses(), assigned);
    EXPECT_EQ(firmware_addresses(), assigned);
}

TEST_F(runtime_map, a_retry_starts_afresh_at_an_odd_stride) {
    machine.descriptor_size = 44;
    machine.fail(service::exit_boot_services, status::invalid_parameter, 1);
    EXPECT_EQ(kernel_addresses(), assigned);
    EXPECT_EQ(firmware_addresses(), assigned);
}

TEST_F(runtime_map, novamap_keeps_physical_addresses) {
    machine.set_table(efi::runtime_properties_table, &properties);
    machine.set_load_options(u"efi=novamap");
    expect_no_virtual_map();
}

TEST_F(runtime_map, so_does_a_firmware_without_the_service) {
    properties.services_supported = ~0x80U;
    machine.set_table(efi::runtime_properties_table, &properties);
    expect_no_virtual_map();
}

TEST_F(runtime_map, refused_addresses_become_all_ones) {
    machine.fail(service::set_virtual_address_map, status::unsupported);
    EXPECT_EQ(kernel_addresses(), std::vector(4, UINT64_MAX));
}

TEST(runtime_map_buffer, is_never_overrun) {
    for (const size_t surplus : {0U, 1U}) {
        fake::machine machine;
        // The second allocation is the tree's, right behind the probe that sizes the buffer.
        machine.before(service::allocate_pages, 2, [&] {
            auto& map = machine.pages.map;
            map.insert(map.end(), map.size() - 2 + surplus, runtime_region(0x10000, 0x1000));
        });
        EXPECT_EQ(machine.boot().result, surplus == 0 ? status::success : status::load_error);
    }
}

} // namespace
