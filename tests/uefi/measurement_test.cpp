#include "uefi/features/measurement.h"

#include "tests/uefi/fake/devices.h"
#include "tests/uefi/fixture.h"

namespace {

std::string tagged_event(uint32_t index, uint32_t tag, const std::string& text) {
    return word(27 + text.size()) + word(14) + fake::bytes_of<uint16_t>(1) + word(index) + word(6) +
           word(tag) + word(text.size() + 1) + text + '\0';
}

TEST(measurement, goes_to_the_tpm_or_else_to_the_mapped_register) {
    tidy_machine machine;
    EXPECT_EQ(measure_tagged_data("none", 4, measured_event::initrd), status::unsupported);

    const fake::measurer confidential(efi::cc_measurement_protocol::id);
    EXPECT_EQ(measure_tagged_data("disk", 4, measured_event::initrd), status::success);
    const fake::measurer tpm;
    EXPECT_EQ(measure_tagged_data("line", 4, measured_event::load_options), status::success);

    using testing::FieldsAre;
    EXPECT_THAT(confidential.measurements,
                ElementsAre(FieldsAre("disk", tagged_event(109, 0x8f3b22ec, "Orvex initrd"))));
    EXPECT_THAT(
        tpm.measurements,
        ElementsAre(FieldsAre("line", tagged_event(9, 0x8f3b22ed, "LOADED_IMAGE::LoadOptions"))));
    EXPECT_EQ(machine.take_console(), "");
}

TEST(measurement, a_failure_warns_with_the_row) {
    for (const service which :
         {service::map_pcr, service::allocate_pool, service::hash_log_extend_event}) {
        tidy_machine machine;
        const fake::measurer confidential(efi::cc_measurement_protocol::id);
        machine.fail(which, status::device_error);
        EXPECT_EQ(measure_tagged_data("x", 1, measured_event::load_options), status::device_error);
        EXPECT_EQ(machine.take_console(),
                  line("WARNING: Failed to measure data for event 1: 0x80000007"));
    }
}

} // namespace
