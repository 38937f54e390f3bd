#include "uefi/features/memory_protection.h"

#include "tests/uefi/fake/devices.h"
#include "tests/uefi/fixture.h"

namespace {

constexpr uint64_t ro = 0x20000;
constexpr uint64_t xp = 0x4000;

void protect() {
    protect_image_memory(fake::memory_attributes::base, 0x4000, 0x1000);
}

TEST(memory_protection, code_becomes_read_only_and_data_not_executable) {
    for (const uint64_t initial : {uint64_t{0}, xp}) {
        tidy_machine machine;
        protect(); // Without the protocol.
        fake::memory_attributes memory(initial);
        protect();
        EXPECT_THAT(memory.pages, ElementsAre(ro, xp, xp, xp));
        EXPECT_EQ(machine.take_console(), "");
    }
}

TEST(memory_protection, the_first_failure_ends_it) {
    const struct {
        service which;
        uint32_t nth;
        uint64_t initial, code;
        const char* warning;
    } cases[] = {
        {service::get_attributes, 1, 0, 0,
         "WARNING: Failed to retrieve memory attributes for image region: 0x80000003"},
        {service::set_attributes, 1, 0, 0, "WARNING: Failed to remap code region read-only"},
        {service::set_attributes, 2, 0, ro, "WARNING: Failed to remap data region non-executable"},
        {service::clear_attributes, 1, xp, ro | xp,
         "WARNING: Failed to remap code region executable"},
    };
    for (const auto& [which, nth, initial, code, warning] : cases) {
        tidy_machine machine;
        fake::memory_attributes memory(initial);
        machine.fail(which, status::unsupported, nth);
        protect();
        EXPECT_THAT(memory.pages, ElementsAre(code, initial, initial, initial));
        EXPECT_EQ(machine.take_console(), line(warning));
    }
}

} // namespace
