#include "uefi/support/firmware.h"

efi::system_table* saved_system_table;

void* locate_protocol(const efi::guid& id) {
    void* interface = nullptr;
    return failed(boot_services().locate_protocol(&id, nullptr, &interface)) ? nullptr : interface;
}

status handle_protocol(efi::handle handle, const efi::guid& id, void** interface) {
    return boot_services().handle_protocol(handle, &id, interface);
}

status locate_handles(const efi::guid& protocol, uint32_t& size, efi::handle* buffer) {
    return boot_services().locate_handle(efi::search_type::by_protocol, &protocol, nullptr, &size,
                                         buffer);
}

status get_variable(const char16_t* name, const efi::guid& vendor, uint32_t& size, void* data,
                    uint32_t* attributes) {
    return runtime_services().get_variable(name, &vendor, attributes, &size, data);
}
