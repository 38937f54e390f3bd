#include "uefi/support/tables.h"

#include <cstring>
#include <span>

void* find_configuration_table(efi::guid id) {
    for (const efi::configuration_table& entry :
         std::span(saved_system_table->tables, saved_system_table->table_count)) {
        if (memcmp(&entry.id, &id, sizeof id) == 0) {
            return entry.table;
        }
    }
    return nullptr;
}

status install_table(const efi::guid& id, void* record) {
    return boot_services().install_configuration_table(&id, record);
}

void withdraw_table(const efi::guid& id, void* record) {
    ignore(install_table(id, nullptr));
    free_pool(record);
}
