// Reading a file by its name.
#pragma once

#include "include/efi/protocols.h"
#include "uefi/support/firmware.h"

/// In UTF-16 units, without the NUL.
constexpr uint32_t max_file_name = 255;

/// The name is needed only until the file is open; then the firmware writes its own here.
struct file_info_with_name {
    efi::file_info info;
    char16_t name[max_file_name + 1];
};
static_assert(sizeof(file_info_with_name) == 592);

/// Null until the firmware turns out to have the protocol.
extern efi::device_path_from_text_protocol* device_path_from_text_interface;

/// Keeps a file and its volume open until the end of the scope. Prints its own errors.
class input_file {
public:
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file();

    /// Opens `file.name` and fills `file.info`. The name is a device path in text form, or else a
    /// path on `own_device`. A folder is refused.
    status open(efi::handle own_device, file_info_with_name& file);

    /// Reads exactly `size` bytes.
    status read(uint8_t* buffer, uint32_t size);

private:
    efi::file_protocol* root_ = nullptr;
    efi::file_protocol* file_ = nullptr;
};
