// UEFI configuration tables.
#pragma once

#include "uefi/support/pool.h"

/// The first table with this GUID, or null.
void* find_configuration_table(efi::guid id);

status install_table(const efi::guid& id, void* record);

/// Installs a table. On success the record is no longer its owner's to free.
template <typename Record>
status publish_table(const efi::guid& id, pool_block<Record>& record) {
    const status result = install_table(id, record.get());
    if (!failed(result)) {
        record.release();
    }
    return result;
}

/// Undoes `publish_table`, and frees the record.
void withdraw_table(const efi::guid& id, void* record);
