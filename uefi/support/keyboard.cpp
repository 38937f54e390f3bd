#include "uefi/support/keyboard.h"

namespace {

status read_key_before(efi::event timer, efi::text_input_protocol* input, efi::input_key& key) {
    const efi::event events[] = {input->wait_for_key, timer};
    uint32_t signalled;
    if (const status result = boot_services().wait_for_event(2, events, &signalled);
        failed(result)) {
        return result;
    }
    return signalled == 0 ? input->read_key_stroke(input, &key) : status::timeout;
}

} // namespace

status wait_for_keystroke(uint32_t microseconds, efi::input_key& key) {
    efi::text_input_protocol* const input = saved_system_table->console_in;
    if (input == nullptr) {
        return status::unsupported;
    }

    const efi::boot_services& services = boot_services();
    efi::event timer;
    status result = services.create_event(efi::event_timer, 0, nullptr, nullptr, &timer);
    if (failed(result)) {
        return result;
    }
    result = services.set_timer(timer, efi::timer_delay::relative, uint64_t{microseconds} * 10);
    if (!failed(result)) {
        result = read_key_before(timer, input, key);
    }
    ignore(services.close_event(timer));
    return result;
}
