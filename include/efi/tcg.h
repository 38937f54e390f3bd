// Measured boot: the TCG's event logs, and the protocols for a TPM and for confidential computing.
// Events follow one another without alignment.
#pragma once

#include "include/efi/base.h"

namespace efi {

enum class log_format : uint32_t {
    tcg_1_2 = 1,
    crypto_agile = 2,
};

enum class tcg_event_type : uint32_t {
    no_action = 3,
    event_tag = 6,
};

/// An event in the 1.2 format, which also opens a crypto-agile log. Its data follows.
struct [[gnu::packed]] tcg_1_2_event {
    uint32_t pcr_index;
    tcg_event_type type;
    uint8_t digest[20];
    uint32_t data_size;
};
static_assert(sizeof(tcg_1_2_event) == 32);

/// There follow: a 16-bit algorithm and a digest for each digest, a 32-bit size, and the data.
struct [[gnu::packed]] crypto_agile_event {
    uint32_t pcr_index;
    tcg_event_type type;
    uint32_t digest_count;
};

struct [[gnu::packed]] digest_algorithm {
    uint16_t id;
    uint16_t digest_size;
};

/// The first event of a crypto-agile log. Only it tells how long the digests of the others are.
struct [[gnu::packed]] spec_id_event {
    tcg_1_2_event header;
    char signature[16];
    uint32_t platform_class;
    uint8_t version_minor, version_major, errata, uintn_size;
    uint32_t algorithm_count;
    digest_algorithm algorithms[];
};
static_assert(offsetof(spec_id_event, algorithms) == 60);

inline constexpr guid tcg2_final_events_table = {
    0x1e2ed096, 0x30e2, 0x4254, {0xbd, 0x89, 0x86, 0x3b, 0xbe, 0xf8, 0x23, 0x25}};
inline constexpr guid cc_final_events_table = {
    0xdd4a4648, 0x2de7, 0x4665, {0x96, 0x4d, 0x21, 0xd9, 0xef, 0x5f, 0xb4, 0x46}};

/// The crypto-agile events logged since the log was first asked for.
struct final_events {
    uint64_t version;
    uint64_t count;
    uint8_t events[];
};

/// What `hash_log_extend_event` is to log, for an event of type `event_tag`.
struct [[gnu::packed, gnu::aligned(4)]] tagged_event {
    uint32_t size;
    uint32_t header_size; // From here to `tag`.
    uint16_t header_version;
    uint32_t register_index;
    tcg_event_type type;
    uint32_t tag;
    uint32_t data_size;
    char data[];
};
static_assert(offsetof(tagged_event, tag) == 18 && offsetof(tagged_event, data) == 26);

/// The members that both protocols begin with.
struct measurement_protocol {
    unused_service get_capability;
    status (*get_event_log)(measurement_protocol*, log_format, physical_address* location,
                            physical_address* last_entry, uint8_t* truncated);
    status (*hash_log_extend_event)(measurement_protocol*, uint64_t flags, physical_address data,
                                    uint64_t size, const tagged_event*);
};
static_assert(on_target(offsetof(measurement_protocol, get_event_log) == 4));
static_assert(on_target(offsetof(measurement_protocol, hash_log_extend_event) == 8));

struct tcg2_protocol : measurement_protocol {
    static constexpr guid id = {
        0x607f766c, 0x7455, 0x42be, {0x93, 0x0b, 0xe4, 0xd7, 0x6d, 0xb2, 0x72, 0x0f}};
};

struct cc_measurement_protocol : measurement_protocol {
    static constexpr guid id = {
        0x96751a3d, 0x72f4, 0x41a6, {0xa7, 0x94, 0xed, 0x5d, 0x0e, 0x67, 0xae, 0x6b}};

    status (*map_pcr_to_mr_index)(cc_measurement_protocol*, uint32_t pcr_index, uint32_t* index);
};
static_assert(on_target(sizeof(cc_measurement_protocol) == 16));

} // namespace efi
