#include "uefi/features/measurement.h"

#include "include/efi/tcg.h"
#include "uefi/support/console.h"
#include "uefi/support/pool.h"

#include <cstring>

namespace {

struct event_description {
    uint32_t pcr_index;
    uint32_t tag;
    uint32_t text_size;
    char text[52];
};

constexpr event_description measured_event_table[] = {
    {9, 0x8f3b22ec, sizeof "Orvex initrd", "Orvex initrd"},
    {9, 0x8f3b22ed, sizeof "LOADED_IMAGE::LoadOptions", "LOADED_IMAGE::LoadOptions"},
};

status extend_register(efi::measurement_protocol* protocol, uint32_t index,
                       const event_description& description, const void* data, uint32_t size) {
    const uint32_t event_size = uint32_t{offsetof(efi::tagged_event, data)} + description.text_size;
    pool_block<efi::tagged_event> event;
    if (const status result = event.allocate(event_size); failed(result)) {
        return result;
    }
    event->size = event_size;
    event->header_size =
        offsetof(efi::tagged_event, tag) - offsetof(efi::tagged_event, header_size);
    event->header_version = 1;
    event->register_index = index;
    event->type = efi::tcg_event_type::event_tag;
    event->tag = description.tag;
    event->data_size = description.text_size;
    memcpy(event->data, description.text, description.text_size);
    return protocol->hash_log_extend_event(protocol, 0, address_of(data), size, event.get());
}

} // namespace

status measure_tagged_data(const void* data, uint32_t size, measured_event row) {
    const event_description& description = measured_event_table[static_cast<size_t>(row)];
    uint32_t index = description.pcr_index;
    status result = status::success;

    efi::measurement_protocol* protocol = locate_protocol<efi::tcg2_protocol>();
    if (protocol == nullptr) {
        auto* const confidential = locate_protocol<efi::cc_measurement_protocol>();
        if (confidential == nullptr) {
            return status::unsupported;
        }
        result = confidential->map_pcr_to_mr_index(confidential, description.pcr_index, &index);
        protocol = confidential;
    }

    if (!failed(result)) {
        result = extend_register(protocol, index, description, data, size);
    }
    if (failed(result)) {
        log_message(LOG_WARNING "Failed to measure data for event %d: 0x%lx\n", row, result);
    }
    return result;
}
