#include "uefi/features/event_log.h"

#include "include/handover.h"
#include "uefi/support/console.h"
#include "uefi/support/tables.h"

#include <cstring>
#include <span>

// An event's size has 64 bits here, so that no number in a log can wrap it around.

namespace {

template <typename T>
T read_unaligned(const uint8_t* bytes) {
    T value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

bool is_valid(const efi::spec_id_event& first) {
    static constexpr efi::tcg_1_2_event header = {0, efi::tcg_event_type::no_action, {}, 0};
    return memcmp(&first.header, &header, offsetof(efi::tcg_1_2_event, data_size)) == 0 &&
           memcmp(first.signature, "Spec ID Event03", sizeof first.signature) == 0 &&
           first.algorithm_count != 0;
}

const efi::digest_algorithm* find_algorithm(const efi::spec_id_event& first, uint16_t id) {
    for (const auto& algorithm : std::span(first.algorithms, first.algorithm_count)) {
        if (algorithm.id == id) {
            return &algorithm;
        }
    }
    return nullptr;
}

/// 0 for an event that cannot be sized.
uint64_t crypto_agile_event_size(const uint8_t* event, const efi::spec_id_event& first) {
    const auto& header = *reinterpret_cast<const efi::crypto_agile_event*>(event);
    if (!is_valid(first) || header.digest_count != first.algorithm_count) {
        return 0;
    }

    uint64_t offset = sizeof header;
    for (uint32_t left = header.digest_count; left != 0; --left) {
        const auto* algorithm = find_algorithm(first, read_unaligned<uint16_t>(event + offset));
        if (algorithm == nullptr) {
            return 0;
        }
        offset += sizeof algorithm->id + algorithm->digest_size;
    }

    const auto data_size = read_unaligned<uint32_t>(event + offset);
    if (header.type == efi::tcg_event_type{0} && data_size == 0) {
        return 0;
    }
    return offset + sizeof data_size + data_size;
}

uint64_t last_event_size(efi::log_format format, uint32_t location, uint32_t last_entry) {
    const auto& first = *pointer_to<const efi::spec_id_event>(location);
    if (format == efi::log_format::crypto_agile && !(last_entry == location && is_valid(first))) {
        return crypto_agile_event_size(pointer_to(last_entry), first);
    }
    const auto& last = *pointer_to<const efi::tcg_1_2_event>(last_entry);
    return uint64_t{sizeof last} + last.data_size;
}

/// Sums up to the first event that cannot be sized. Fails for one that reaches 4 GiB.
bool sum_final_events(const efi::final_events& table, const efi::spec_id_event& first,
                      uint32_t& sum) {
    for (auto left = static_cast<int32_t>(table.count); left > 0; --left) {
        const uint8_t* const event = table.events + sum;
        const uint64_t size = crypto_agile_event_size(event, first);
        if (size == 0) {
            break;
        }
        if (address_of(event) + size >= address_space_size) {
            return false;
        }
        sum += static_cast<uint32_t>(size);
    }
    return true;
}

void publish_log_copy(efi::log_format format, uint32_t location, uint32_t size,
                      const efi::final_events* final_events) {
    const uint32_t record_size = uint32_t{sizeof(tpm_event_log_record)} + size;
    pool_block<tpm_event_log_record> record;
    if (failed(record.allocate(record_size, efi::memory_type::acpi_reclaim))) {
        log_message(LOG_ERROR "Unable to allocate memory for event log\n");
        return;
    }

    const auto* const first = pointer_to<const efi::spec_id_event>(location);
    uint32_t final_size = 0;
    if (final_events != nullptr && !sum_final_events(*final_events, *first, final_size)) {
        return;
    }
    memset(record.get(), 0, record_size);
    record->size = size;
    record->final_events_size = final_size;
    record->version = static_cast<uint8_t>(format);
    memcpy(record->log, first, size);
    ignore(publish_table(tpm_event_log_table, record));
}

struct firmware_log {
    efi::log_format format;
    efi::physical_address location;
    efi::physical_address last_entry;
    uint8_t truncated;
};

/// Whether the firmware has a log in this format.
bool get_event_log(efi::measurement_protocol* protocol, efi::log_format format, firmware_log& log) {
    log.format = format;
    return !failed(protocol->get_event_log(protocol, format, &log.location, &log.last_entry,
                                           &log.truncated)) &&
           log.location != 0;
}

} // namespace

void collect_tpm_event_log() {
    firmware_log log = {};
    const void* final_events = nullptr;
    if (auto* const tpm = locate_protocol<efi::tcg2_protocol>()) {
        if (get_event_log(tpm, efi::log_format::crypto_agile, log)) {
            final_events = find_configuration_table(efi::tcg2_final_events_table);
        } else if (!get_event_log(tpm, efi::log_format::tcg_1_2, log)) {
            return;
        }
    } else {
        auto* const confidential = locate_protocol<efi::cc_measurement_protocol>();
        if (confidential == nullptr ||
            !get_event_log(confidential, efi::log_format::crypto_agile, log)) {
            return;
        }
        final_events = find_configuration_table(efi::cc_final_events_table);
    }
    install_tpm_event_log_table(log.format, log.location, log.last_entry, log.truncated != 0,
                                static_cast<const efi::final_events*>(final_events));
}

void install_tpm_event_log_table(efi::log_format format, efi::physical_address location,
                                 efi::physical_address last_entry, bool /*truncated*/,
                                 const efi::final_events* final_events) {
    if (location > UINT32_MAX || last_entry > UINT32_MAX) {
        return;
    }
    const auto first = static_cast<uint32_t>(location);
    const auto last = static_cast<uint32_t>(last_entry);

    uint64_t size = 0;
    if (last != 0) {
        if (last < first) {
            return;
        }
        size = last - first + last_event_size(format, first, last);
    }
    if (size <= UINT32_MAX - sizeof(tpm_event_log_record) && first + size <= address_space_size) {
        publish_log_copy(format, first, static_cast<uint32_t>(size), final_events);
    }
}
