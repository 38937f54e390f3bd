#include "uefi/features/seed.h"

#include "tests/uefi/fake/devices.h"
#include "tests/uefi/fixture.h"

namespace {

class seed : public testing::Test {
protected:
    void store(const std::string& bytes) {
        machine.variables = {{u"RandomSeed", random_seed_table, bytes}};
    }

    void* leave_earlier(const std::string& bytes) {
        const std::string record = word(bytes.size()) + bytes;
        void* const block = machine.pool.copy(record.data(), record.size());
        machine.set_table(random_seed_table, block);
        return block;
    }

    std::string published() const {
        const auto* const record = machine.table<const random_seed_record>(random_seed_table);
        return {record->seed, record->seed + record->length};
    }

    std::string whole_record() const {
        return text_of(machine.table_block(random_seed_table).bytes);
    }

    tidy_machine machine;
    const std::string raw = std::string(32, 'R');
    const std::string no_seed =
        line("WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable");
    const std::string retaining = "EFI stub: WARNING: Retaining bootloader-supplied seed only";
};

TEST_F(seed, three_sources_are_joined_and_used_up) {
    const fake::generator generator;
    store("stored");
    const std::string earlier(512, 'e');
    leave_earlier(earlier);
    EXPECT_EQ(gather_random_seed(), status::success);
    EXPECT_EQ(whole_record(), word(550) + raw + "stored" + earlier);
    EXPECT_THAT(machine.variables, IsEmpty());
    EXPECT_EQ(text_of(machine.pool.freed.at(0).bytes), word(512) + std::string(512, '\0'));
    EXPECT_EQ(machine.take_console(), "");
}

TEST_F(seed, the_variable_alone_is_enough) {
    store("stored");
    EXPECT_EQ(gather_random_seed(), status::success);
    EXPECT_EQ(whole_record(), word(6) + "stored");
}

TEST_F(seed, the_default_algorithm_stands_in_only_for_an_unsupported_raw_one) {
    fake::generator generator;
    machine.fail(service::get_rng, status::device_error, 1);
    EXPECT_EQ(gather_random_seed(), status::device_error);
    EXPECT_EQ(machine.take_console(), no_seed);

    generator.has_raw = false;
    EXPECT_EQ(gather_random_seed(), status::success);
    EXPECT_EQ(published(), std::string(32, 'D'));
}

TEST_F(seed, an_earlier_seed_alone_stays_as_it_is) {
    leave_earlier("earlier");
    EXPECT_EQ(gather_random_seed(), status::not_found);
    EXPECT_EQ(published(), "earlier");
    EXPECT_EQ(machine.take_console(), "");
}

TEST_F(seed, an_oversized_earlier_seed_is_replaced_but_not_touched) {
    const fake::generator generator;
    void* const earlier = leave_earlier(std::string(513, 'e'));
    EXPECT_EQ(gather_random_seed(), status::success);
    EXPECT_EQ(published(), raw);
    EXPECT_EQ(text_of(machine.pool.held.at(earlier).bytes), word(513) + std::string(513, 'e'));
    machine.pool.free(earlier);
}

TEST_F(seed, a_variable_that_stays_is_wiped_and_not_counted) {
    const fake::generator generator;
    store("stored");
    machine.fail(service::set_variable, status::device_error);
    EXPECT_EQ(gather_random_seed(), status::success);
    EXPECT_EQ(whole_record(), word(32) + raw + std::string(6, '\0'));
}

TEST_F(seed, a_variable_that_grows_does_not_overrun_the_record) {
    const fake::generator generator;
    store("s");
    machine.before(service::get_variable, 2, [&] { store(std::string(1000, 's')); });
    EXPECT_EQ(gather_random_seed(), status::success);
    EXPECT_EQ(whole_record(), word(32) + raw + '\0');
}

TEST_F(seed, a_variable_that_shrinks_counts_as_read) {
    store("stored");
    machine.before(service::get_variable, 2, [&] { store("s"); });
    EXPECT_EQ(gather_random_seed(), status::success);
    EXPECT_EQ(published(), "s");
}

TEST_F(seed, no_more_counts_than_was_probed) {
    store("s");
    machine.system.runtime->get_variable = [](auto, auto, auto, uint32_t* size, void* data) {
        *size = data == nullptr ? 1 : 1000;
        return data == nullptr ? status::buffer_too_small : status::success;
    };
    EXPECT_EQ(gather_random_seed(), status::success);
    EXPECT_EQ(published().size(), 1);
}

TEST_F(seed, a_size_near_4_gib_does_not_wrap) {
    const fake::generator generator;
    machine.system.runtime->get_variable = [](auto, auto, auto, uint32_t* size, auto) {
        *size = 0xffffffe0;
        return status::buffer_too_small;
    };
    leave_earlier("earlier");
    EXPECT_EQ(gather_random_seed(), status::out_of_resources);
    EXPECT_EQ(machine.take_console(),
              line("WARNING: Failed to allocate memory for RNG seed.") + retaining);
}

TEST_F(seed, a_record_that_is_given_up_is_wiped) {
    const fake::generator generator;
    leave_earlier("earlier");
    machine.fail(service::install_table, status::device_error);
    EXPECT_EQ(gather_random_seed(), status::device_error);
    EXPECT_EQ(text_of(machine.pool.freed.at(0).bytes), std::string(4 + 32 + 7, '\0'));
    EXPECT_EQ(published(), "earlier");
    EXPECT_EQ(machine.take_console(), no_seed + retaining);
}

TEST_F(seed, random_bytes_come_from_the_default_algorithm) {
    std::vector<uint8_t> bytes(3);
    EXPECT_EQ(read_firmware_random(3, bytes.data()), status::not_found);
    const fake::generator generator;
    EXPECT_EQ(read_firmware_random(3, bytes.data()), status::success);
    EXPECT_EQ(text_of(bytes), "DDD");
}

} // namespace
