#include "uefi/features/secure_boot.h"

#include "uefi/support/console.h"

namespace {

status get_byte_variable(const char16_t* name, const efi::guid& vendor, uint8_t& value,
                         uint32_t* attributes = nullptr) {
    uint32_t size = sizeof value;
    return get_variable(name, vendor, size, &value, attributes);
}

/// Only a volatile variable is believed: a stored one could stem from any running system.
bool machine_owner_disabled_checks() {
    uint8_t state;
    uint32_t attributes;
    return !failed(
               get_byte_variable(u"MokSBStateRT", machine_owner_variable, state, &attributes)) &&
           (attributes & efi::variable_non_volatile) == 0 && state == 1;
}

} // namespace

secure_boot_state query_secure_boot_state() {
    uint8_t secure_boot;
    const status result = get_byte_variable(u"SecureBoot", efi::global_variable, secure_boot);
    if (result == status::not_found) {
        return secure_boot_state::disabled;
    }
    if (failed(result)) {
        log_message(LOG_ERROR "Could not determine UEFI Secure Boot status.\n");
        return secure_boot_state::unknown;
    }

    uint8_t setup_mode = 0;
    ignore(get_byte_variable(u"SetupMode", efi::global_variable, setup_mode));
    if (secure_boot == 0 || setup_mode == 1 || machine_owner_disabled_checks()) {
        return secure_boot_state::disabled;
    }
    log_message(LOG_INFO "UEFI Secure Boot is enabled.\n");
    return secure_boot_state::enabled;
}
