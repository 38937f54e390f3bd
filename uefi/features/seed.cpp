#include "uefi/features/seed.h"

#include "include/efi/protocols.h"
#include "include/handover.h"
#include "uefi/support/console.h"
#include "uefi/support/tables.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t seed_variable[] = u"RandomSeed";
constexpr uint32_t generated_size = 32;
constexpr uint32_t max_previous_length = 512;

struct seed_sources {
    efi::rng_protocol* generator;
    uint32_t variable_size;
    const random_seed_record* previous;
    uint32_t previous_length; // 0 unless the previous seed is to be used.
};

void wipe(void* secret, uint32_t size) {
    memset(secret, 0, size);
    asm volatile("" : : "r"(secret) : "memory"); // Or the compiler may find the stores dead.
}

/// Saturates, so that the allocation fails.
uint32_t seed_record_size(const seed_sources& sources) {
    const uint32_t bounded = uint32_t{sizeof(random_seed_record)} + sources.previous_length +
                             (sources.generator != nullptr ? generated_size : 0);
    return bounded + std::min(sources.variable_size, UINT32_MAX - bounded);
}

status append_generated(random_seed_record& record, efi::rng_protocol* generator) {
    uint8_t* const end = record.seed + record.length;
    status result =
        generator->get_rng(generator, &efi::rng_protocol::algorithm_raw, generated_size, end);
    if (result == status::unsupported) {
        result = generator->get_rng(generator, nullptr, generated_size, end);
    }
    if (!failed(result)) {
        record.length += generated_size;
    }
    return result;
}

/// A variable that cannot be deleted would seed the next boot as well, and so does not count.
status append_variable(random_seed_record& record, uint32_t room) {
    uint8_t* const end = record.seed + record.length;
    uint32_t size = room;
    status result = get_variable(seed_variable, random_seed_table, size, end);
    if (!failed(result)) {
        result = runtime_services().set_variable(seed_variable, &random_seed_table, 0, 0, nullptr);
    }
    if (failed(result)) {
        wipe(end, room);
    } else {
        record.length += std::min(size, room);
    }
    return result;
}

/// Fails unless there are fresh bytes.
status fill_seed(random_seed_record& record, const seed_sources& sources) {
    record.length = 0;
    status result = status::not_found;
    if (sources.generator != nullptr) {
        result = append_generated(record, sources.generator);
    }
    if (sources.variable_size != 0) {
        result = append_variable(record, sources.variable_size);
    }
    if (record.length == 0) {
        return failed(result) ? result : status::not_found;
    }
    if (sources.previous_length != 0) {
        memcpy(record.seed + record.length, sources.previous->seed, sources.previous_length);
        record.length += sources.previous_length;
    }
    return status::success;
}

status publish_seed(const seed_sources& sources) {
    const uint32_t size = seed_record_size(sources);
    pool_block<random_seed_record> record;
    status result = record.allocate(size, efi::memory_type::acpi_reclaim);
    if (failed(result)) {
        log_message(LOG_WARNING "Failed to allocate memory for RNG seed.\n");
        return result;
    }

    result = fill_seed(*record, sources);
    if (!failed(result)) {
        result = publish_table(random_seed_table, record);
    }
    if (failed(result)) {
        wipe(record.get(), size);
        record.reset();
        log_message(LOG_WARNING "Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable\n");
    }
    return result;
}

} // namespace

status gather_random_seed() {
    auto* const generator = locate_protocol<efi::rng_protocol>();
    uint32_t variable_size = 0;
    const status probe = get_variable(seed_variable, random_seed_table, variable_size, nullptr);
    if (generator == nullptr && variable_size == 0) {
        return probe;
    }

    auto* const previous =
        static_cast<random_seed_record*>(find_configuration_table(random_seed_table));
    const uint32_t previous_length =
        previous != nullptr && previous->length <= max_previous_length ? previous->length : 0;

    const status result = publish_seed({generator, variable_size, previous, previous_length});
    if (failed(result) && previous != nullptr) {
        log_message(LOG_WARNING "Retaining bootloader-supplied seed only");
    } else if (previous_length != 0) {
        wipe(previous->seed, previous_length);
        free_pool(previous);
    }
    return result;
}

status read_firmware_random(uint32_t size, uint8_t* buffer) {
    efi::rng_protocol* generator;
    const status result = locate_protocol(generator);
    return failed(result) ? result : generator->get_rng(generator, nullptr, size, buffer);
}
