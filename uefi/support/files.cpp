#include "uefi/support/files.h"

#include "uefi/support/console.h"
#include "uefi/support/pool.h"

#include <algorithm>
#include <cstring>

efi::device_path_from_text_protocol* device_path_from_text_interface;

namespace {

status open_volume(efi::file_system_protocol* file_system, efi::file_protocol*& root) {
    const status result = file_system->open_volume(file_system, &root);
    if (failed(result)) {
        root = nullptr;
        log_message(LOG_ERROR "Failed to open volume\n");
    }
    return result;
}

status copy_file_path(const efi::device_path& node, char16_t* name) {
    if (node.type != efi::device_path::media || node.subtype != efi::device_path::media_file_path) {
        log_message(LOG_WARNING "Unexpected device path node type: (%x, %x)\n", node.type,
                    node.subtype);
        return status::load_error;
    }
    if (node.length < sizeof node) {
        return status::load_error;
    }
    const auto length = std::min<size_t>((node.length - sizeof node) / sizeof *name, max_file_name);
    memcpy(name, &node + 1, length * sizeof *name);
    name[length] = 0;
    return status::success;
}

/// Reads `name` as a device path, and replaces it with the path on the volume that it leads to.
status open_named_volume(char16_t* name, efi::file_protocol*& root) {
    if (device_path_from_text_interface == nullptr) {
        device_path_from_text_interface = locate_protocol<efi::device_path_from_text_protocol>();
    }
    if (device_path_from_text_interface == nullptr) {
        return status::unsupported;
    }

    const pool_block path(device_path_from_text_interface->convert_text_to_device_path(name));
    const efi::device_path* rest = path.get();
    efi::file_system_protocol* file_system;
    if (rest == nullptr || failed(protocol_on_path(rest, file_system))) {
        return status::not_found;
    }
    const status result = copy_file_path(*rest, name);
    return failed(result) ? result : open_volume(file_system, root);
}

status open_own_volume(efi::handle device, efi::file_protocol*& root) {
    efi::file_system_protocol* file_system;
    if (const status result = handle_protocol(device, file_system); failed(result)) {
        log_message(LOG_ERROR "Failed to handle fs_proto\n");
        return result;
    }
    return open_volume(file_system, root);
}

void close_file(efi::file_protocol* file) {
    if (file != nullptr) {
        ignore(file->close(file));
    }
}

} // namespace

input_file::~input_file() {
    close_file(file_);
    close_file(root_);
}

status input_file::open(efi::handle own_device, file_info_with_name& file) {
    status result = open_named_volume(file.name, root_);
    if (result == status::not_found || result == status::unsupported) {
        result = open_own_volume(own_device, root_);
    }
    if (failed(result)) {
        return result;
    }

    for (char16_t* unit = file.name; *unit != 0; ++unit) {
        if (*unit == '/') {
            *unit = '\\';
        }
    }
    result = root_->open(root_, &file_, file.name, efi::file_protocol::mode_read, 0);
    if (failed(result)) {
        file_ = nullptr;
        log_message(LOG_ERROR "Failed to open file: %ls\n", file.name);
        return result;
    }

    uint32_t size = sizeof file;
    result = file_->get_info(file_, &efi::file_info::id, &size, &file);
    if (failed(result)) {
        log_message(LOG_ERROR "Failed to get file info\n");
        return result;
    }

    // A folder opens like a file, but reading it yields its entries, and can crash the firmware.
    if ((file.info.attribute & efi::file_info::directory) != 0) {
        log_message(LOG_ERROR "Failed to read file\n");
        return status::load_error;
    }
    return status::success;
}

status input_file::read(uint8_t* buffer, uint32_t size) {
    while (size != 0) {
        uint32_t count = size;
        const status result = file_->read(file_, &count, buffer);
        if (failed(result) || count == 0 || count > size) {
            log_message(LOG_ERROR "Failed to read file\n");
            return failed(result) ? result : status::load_error;
        }
        buffer += count;
        size -= count;
    }
    return status::success;
}
