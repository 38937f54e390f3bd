#include "uefi/boot/placement.h"

#include "tests/uefi/fixture.h"

namespace {

using fake::free_region;
using fake::ram_start;

TEST(placement, keeps_32_mib_just_above_a_2_mib_boundary) {
    const struct {
        uint32_t start, kernel_base;
        const char* message;
    } cases[] = {
        {0, 0, nullptr},
        {0x40001000, 0x40000000, nullptr},
        {0x40003000, 0x40000000, nullptr},
        {0x40004000, 0x40200000,
         "Free memory starts at 0x40004000, setting kernel_base to 0x40200000"},
        {0x1ff000, 0x200000, "Free memory starts at 0x1ff000, setting kernel_base to 0x200000"},
        {0xfde00000, 0xfde00000, nullptr}, // The allocation ends at 4 GiB.
    };
    for (const auto& [start, kernel_base, message] : cases) {
        tidy_machine machine;
        machine.pages.map = {free_region(start, 34 << 20)};
        uint32_t image_address = 0;
        page_block reservation;
        ASSERT_EQ(place_kernel_image(image_address, reservation), status::success);
        EXPECT_EQ(image_address, kernel_base + 0x8000);
        EXPECT_THAT(machine.pages.held(),
                    ElementsAre(testing::Pair(kernel_base + 0x3000, 32 << 20)));
        EXPECT_EQ(machine.take_console(), message != nullptr ? line(message) : "");
    }
}

TEST(placement, takes_the_first_fit_in_the_order_of_the_map) {
    for (const uint32_t stride : {40U, 44U, 48U, 132U}) {
        tidy_machine machine;
        machine.descriptor_size = stride;
        machine.pages.map = {
            fake::region(efi::memory_type::boot_services_data, 0x90000000, 0x100000),
            free_region(0x91000000, 0x100000, efi::memory_hot_pluggable),
            free_region(0x92000000, 0x2000),    // too small
            free_region(0x93001000, 0x11000),   // too small once aligned
            free_region(0x10000000, 0x100000),  // below the minimum
            free_region(0x120000000, 0x100000), // above 4 GiB
            free_region(0x94000000, 0x100000),  // refused
            free_region(0x20000000, 0x13000),
            free_region(0x95000000, 0x100000),
        };
        machine.fail(service::allocate_pages, status::device_error, 1);
        uint32_t address = 0;
        ASSERT_EQ(allocate_pages_above(0x2001, 0x10000, address, 0x20000001), status::success);
        EXPECT_EQ(address, 0x20010000);
        release_pages(0x2001, address);
    }
}

TEST(placement, passes_over_what_would_end_above_4_gib) {
    tidy_machine machine;
    machine.pages.map = {free_region(0xfffff000, 0x100000)};
    uint32_t address = 0;
    EXPECT_EQ(allocate_pages_above(0x1001, 1, address, 0), status::not_found);
}

TEST(placement, an_image_moves_to_the_preferred_place_or_the_first_fit) {
    tidy_machine machine;
    const uint32_t original = machine.pages.place("image");
    constexpr uint32_t preferred = ram_start + 0x100000;
    for (const uint32_t expected : {preferred, ram_start + 0x1000}) {
        uint32_t address = original;
        ASSERT_EQ(move_image_to_allocation(&address, 5, 0x1001, preferred, 1, ram_start + 1),
                  status::success);
        EXPECT_EQ(address, expected);
        EXPECT_EQ(std::string(pointer_to<char>(address), 5), "image");
    }
    release_pages(0x2000, preferred);
    release_pages(0x2000, ram_start + 0x1000);
}

TEST(placement, an_image_that_cannot_move_stays) {
    tidy_machine machine;
    uint32_t address = 7;
    EXPECT_EQ(move_image_to_allocation(nullptr, 1, 1, 0, 1, 0), status::invalid_parameter);
    EXPECT_EQ(move_image_to_allocation(&address, 0, 1, 0, 1, 0), status::invalid_parameter);
    EXPECT_EQ(move_image_to_allocation(&address, 2, 1, 0, 1, 0), status::invalid_parameter);
    EXPECT_EQ(move_image_to_allocation(&address, 1, 1 << 30, 0, 1, 0), status::not_found);
    EXPECT_EQ(machine.take_console(), line("ERROR: Failed to allocate usable memory for kernel."));
    EXPECT_EQ(address, 7);
}

} // namespace
