/*
 * Checks how the firmware's event log is copied into a table for the kernel. A test gives a fake
 * measurer a log, and perhaps a table of final events, and collect() returns the installed record
 * to be compared with one built by record(). The firmware tells just where the last event starts,
 * so its size has to be worked out from its content; many of the tests damage that content.
 */
#include "uefi/features/event_log.h"

#include "tests/uefi/fake/devices.h"
#include "tests/uefi/fixture.h"

namespace {

using enum efi::log_format;
using fake::agile_event;
using fake::event_1_2;
using fake::spec_id_event;

// Two sizes and the version take 9 bytes and the log follows at once. The block is allocated for a
// header padded to 12, which leaves three zero bytes after the log.
std::string record(char version, const std::string& log, size_t final_size = 0) {
    return word(log.size()) + word(final_size) + version + log + std::string(3, '\0');
}

/// The record that gets installed, or "none".
std::string collect(const fake::machine& machine) {
    collect_tpm_event_log();
    return machine.table(tpm_event_log_table) != nullptr
               ? text_of(machine.table_block(tpm_event_log_table).bytes)
               : "none";
}

// Works on its own copy of the event, so one sample can serve several rows.
std::string with_word(std::string event, size_t offset, uint32_t value) {
    return event.replace(offset, 4, word(value));
}

// The PCR index, type and digest count take 12 bytes, the digests 2 + 32 and 2 + 20, together 68.
constexpr size_t agile_size_offset = 68;

TEST(event_log, a_crypto_agile_log_is_copied_with_the_size_of_its_final_events) {
    for (const auto& [protocol, final_events] :
         {std::pair(efi::tcg2_protocol::id, efi::tcg2_final_events_table),
          std::pair(efi::cc_measurement_protocol::id, efi::cc_final_events_table)}) {
        tidy_machine machine;
        fake::measurer tpm(protocol);
        // The older log must be ignored while a crypto-agile one is there.
        tpm.set_log(tcg_1_2, {event_1_2(1, "old")});
        tpm.set_log(crypto_agile, {spec_id_event(), agile_event("a"), agile_event("bcd")});
        // An event of type 0 without data ends the count, so two events remain: 72 + 1 bytes for
        // "x" and 72 for the empty one.
        fake::set_final_events(final_events, {agile_event("x"), agile_event(""), agile_event("", 0),
                                              agile_event("unreached")});
        EXPECT_EQ(collect(machine),
                  record(2, spec_id_event() + agile_event("a") + agile_event("bcd"), 73 + 72));
    }
}

TEST(event_log, only_a_tpm_falls_back_to_the_1_2_format) {
    for (const bool answers_with_nothing : {false, true}) {
        tidy_machine machine;
        fake::measurer confidential(efi::cc_measurement_protocol::id);
        confidential.set_log(tcg_1_2, {event_1_2(1, "unasked")});
        EXPECT_EQ(collect(machine), "none");

        fake::measurer tpm;
        if (answers_with_nothing) {
            // Success with a location of 0 means that there is no log, and must not be taken for
            // one at address 0.
            tpm.logs[crypto_agile] = tpm.logs[tcg_1_2] = {0, 0};
        }
        EXPECT_EQ(collect(machine), "none");

        tpm.set_log(tcg_1_2, {event_1_2(1, "a"), event_1_2(1, "bcd")});
        // Final events are not counted for the 1.2 format, so the expected size stays 0.
        fake::set_final_events(efi::tcg2_final_events_table, {agile_event("x")});
        EXPECT_EQ(collect(machine), record(1, event_1_2(1, "a") + event_1_2(1, "bcd")));
    }
}

TEST(event_log, a_log_of_only_its_first_event_is_copied_whole) {
    tidy_machine machine;
    fake::measurer tpm;
    // With a single event the last entry is the start of the log. It has the 1.2 layout even in a
    // crypto-agile log and must be sized that way.
    tpm.set_log(crypto_agile, {spec_id_event()});
    EXPECT_EQ(collect(machine), record(2, spec_id_event()));
}

TEST(event_log, a_log_without_a_last_entry_is_empty) {
    tidy_machine machine;
    fake::measurer tpm;
    tpm.logs[crypto_agile] = {fake::ram_start, 0};
    EXPECT_EQ(collect(machine), record(2, ""));
}

// The last event is sized with the digest sizes listed in the first, so damage to either leaves it
// unsized, and the log is copied up to where it starts. The word at 24 changes the last digest
// byte, and the one at 44 keeps "t03" and replaces just the NUL after it.
TEST(event_log, a_last_event_that_cannot_be_sized_is_left_out) {
    const std::string first = spec_id_event();
    const std::string last = agile_event("data");
    const std::pair<std::string, std::string> cases[] = {
        {with_word(first, 0, 1), last},                   // PCR index
        {with_word(first, 4, 4), last},                   // type
        {with_word(first, 24, 1 << 24), last},            // digest
        {with_word(first, 44, 0x21333074), last},         // the signature's NUL
        {with_word(first, 56, 0), with_word(last, 8, 0)}, // no algorithms
        {first, with_word(last, 8, 1)},                   // too few digests
        {first, with_word(last, 46, 0x0c)},               // an unknown algorithm
        {first, agile_event("", 0)},
        {"", with_word(first, 0, 1)},
    };
    for (const auto& [opening, closing] : cases) {
        tidy_machine machine;
        fake::measurer tpm;
        tpm.set_log(crypto_agile, {opening, closing});
        EXPECT_EQ(collect(machine), record(2, opening));
    }
}

TEST(event_log, impossible_addresses_install_nothing) {
    constexpr uint64_t low = fake::ram_start;
    // Lies a whole address space above low, so cutting it to the width of a pointer would turn it
    // back into a valid address.
    constexpr uint64_t high = address_space_size + low;
    for (const fake::measurer::log_bounds bounds :
         {fake::measurer::log_bounds{low + 1, low}, {low, high}, {high, high}, {high, 0}}) {
        tidy_machine machine;
        fake::measurer tpm;
        tpm.logs[crypto_agile] = bounds;
        EXPECT_EQ(collect(machine), "none");
    }
}

TEST(event_log, sizes_that_would_wrap_install_nothing) {
    for (const uint32_t size : {0xffffffd8U, 0xffffffffU, 0xffffffb8U, 0xf0000000U}) {
        tidy_machine machine;
        fake::measurer tpm;
        const std::string huge = with_word(agile_event(""), agile_size_offset, size);
        tpm.set_log(tcg_1_2, {with_word(event_1_2(1, ""), 28, size)});
        EXPECT_EQ(collect(machine), "none");
        tpm.set_log(crypto_agile, {spec_id_event(), huge});
        EXPECT_EQ(collect(machine), "none");
        tpm.set_log(crypto_agile, {spec_id_event()});
        // The log itself is good now, and an impossible final event must still keep the record
        // from being installed.
        fake::set_final_events(efi::tcg2_final_events_table, {huge, agile_event("")});
        EXPECT_EQ(collect(machine), "none");
        EXPECT_EQ(machine.take_console(), "");
    }
}

TEST(event_log, a_lack_of_pool_is_reported) {
    tidy_machine machine;
    fake::measurer tpm;
    tpm.set_log(crypto_agile, {spec_id_event()});
    machine.fail(service::allocate_pool, status::out_of_resources);
    EXPECT_EQ(collect(machine), "none");
    EXPECT_EQ(machine.take_console(), line("ERROR: Unable to allocate memory for event log"));
}

} // namespace
