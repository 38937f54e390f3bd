/*
 * Serves the stub with files, device paths and a RAM disk, all from memory. The constructors
 * register their objects with the current machine, where the protocol services find them. From a
 * volume, open_root makes the first open_file, open makes further ones from it, and close deletes
 * them, while the machine's open_files counts those still open. Text becomes a device path in
 * convert_text, whose disk node leads back to a volume through its registered path.
 */
#include "tests/uefi/fake/storage.h"

#include "include/handover.h"

#include <algorithm>
#include <cstring>

namespace fake {
namespace {

/// Of odd length, so that the node behind it is misaligned.
std::string disk_node(char digit) {
    return path_node(1, 4, {digit});
}

// The name as UTF-16 with its terminator: "ab" gives 6 bytes.
std::string name_bytes(std::u16string_view name) {
    return std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2) + '\0' + '\0';
}

// The stub holds this as a plain file_protocol, and the functions cast it back. It borrows the
// volume, which must outlive it.
struct open_file : efi::file_protocol {
    const volume* disk;
    std::u16string name; // Empty for the root directory.
    size_t position = 0;

    open_file(const volume* on, std::u16string path);
    // Throws if the volume has no entry of that name, as is usual for the root.
    const file& content() const { return disk->files.at(name); }
};

status open(efi::file_protocol* self, efi::file_protocol** opened, const char16_t* name,
            uint64_t mode, uint64_t attributes) {
    if (const status result = enter(service::open, opened); failed(result)) {
        return result;
    }
    require(mode == efi::file_protocol::mode_read && attributes == 0, "files are only read");
    // Names are looked up from the top of the volume, whichever file self is.
    const volume* const disk = static_cast<open_file*>(self)->disk;
    if (!disk->files.contains(name)) {
        return status::not_found;
    }
    *opened = new open_file(disk, name);
    return status::success;
}

status close(efi::file_protocol* self) {
    delete static_cast<open_file*>(self);
    --current().open_files;
    return enter(service::close);
}

status read(efi::file_protocol* self, uint32_t* size, void* buffer) {
    if (const status result = enter(service::read); failed(result)) {
        return result;
    }
    auto& opened = *static_cast<open_file*>(self);
    memset(buffer, garbage, *size);
    // A read gives at most 3000 bytes: a file of 7000 arrives in a large buffer as 3000, 3000,
    // 1000 and then 0.
    const size_t count = opened.content().bytes.copy(static_cast<char*>(buffer),
                                                     std::min(*size, 3000U), opened.position);
    // Advances by what was delivered, not by the claimed size, so a surplus never skips content.
    opened.position += count;
    *size = static_cast<uint32_t>(count) + opened.content().read_surplus;
    return status::success;
}

status get_info(efi::file_protocol* self, const efi::guid* type, uint32_t* size, void* buffer) {
    if (const status result = enter(service::get_info); failed(result)) {
        return result;
    }
    const auto& opened = *static_cast<open_file*>(self);
    efi::file_info info = {};
    info.file_size = opened.content().claimed_size.value_or(opened.content().bytes.size());
    info.attribute = opened.content().attribute;
    const std::string answer = bytes_of(info) + name_bytes(opened.name);
    require(*type == efi::file_info::id && *size >= answer.size(), "file information has room");
    memset(buffer, garbage, *size);
    answer.copy(static_cast<char*>(buffer), answer.size());
    return status::success;
}

open_file::open_file(const volume* on, std::u16string path)
    : file_protocol{}, disk(on), name(std::move(path)) {
    // Unqualified, the names on the right would mean the members themselves.
    open = fake::open;
    close = fake::close;
    read = fake::read;
    get_info = fake::get_info;
    ++current().open_files;
}

status open_root(efi::file_system_protocol* self, efi::file_protocol** root) {
    const status result = enter(service::open_volume, root);
    if (!failed(result)) {
        *root = new open_file(static_cast<volume*>(self), {});
    }
    return result;
}

// convert_text is passed no object, so it finds forced_node through the converter that was
// constructed last.
const path_converter* the_converter;

efi::device_path* convert_text(const char16_t* whole_text) {
    if (failed(enter(service::convert_text))) {
        return nullptr;
    }
    std::u16string_view text = whole_text;
    std::string path;
    if (text.size() >= 7 && text.starts_with(u"Disk(") && text[6] == ')') {
        path = disk_node(static_cast<char>(text[5]));
        // Drops "Disk(1)/", which is 8 characters. A bare "Disk(1)" has 7, hence the minimum, and
        // yields no file node.
        text.remove_prefix(std::min<size_t>(text.size(), 8));
    }
    if (!text.empty()) {
        path += the_converter->forced_node.value_or(path_node(4, 4, name_bytes(text)));
    }
    path += path_node(0x7f, 0xff);
    return static_cast<efi::device_path*>(current().pool.copy(path.data(), path.size()));
}

status load_ramdisk(efi::load_file2_protocol* self, const efi::device_path* path, bool boot_policy,
                    uint32_t* size, void* buffer) {
    require(bytes_of(*path) == path_node(0x7f, 0xff) && !boot_policy, "the whole device is loaded");
    const status result = enter(service::load_file);
    const std::string& bytes = static_cast<ramdisk_loader*>(self)->bytes;
    // The size is given even on failure, and a null buffer serves to ask for it.
    const uint32_t room = std::exchange(*size, static_cast<uint32_t>(bytes.size()));
    if (failed(result)) {
        return result;
    }
    if (buffer == nullptr || room < bytes.size()) {
        return status::buffer_too_small;
    }
    bytes.copy(static_cast<char*>(buffer), bytes.size());
    *size += static_cast<ramdisk_loader*>(self)->surplus;
    return status::success;
}

} // namespace

std::string path_node(uint8_t type, uint8_t subtype, const std::string& data) {
    // The length counts the 4-byte header: one byte of data gives 5. It has to fit 16 bits.
    return bytes_of(efi::device_path{type, subtype, static_cast<uint16_t>(4 + data.size())}) + data;
}

volume::volume() : file_system_protocol{0, open_root} {
    current().add_protocol(current().image.device, this);
}

volume::volume(char digit) : file_system_protocol{0, open_root} {
    current().add_protocol(this, this, disk_node(digit));
}

path_converter::path_converter() : device_path_from_text_protocol{nullptr, convert_text} {
    the_converter = this;
    current().add_protocol(this, this);
}

ramdisk_loader::ramdisk_loader(std::string content)
    : load_file2_protocol{load_ramdisk}, bytes(std::move(content)) {
    current().add_protocol(this, this, path_node(4, 3, bytes_of(ORVEX_EFI_INITRD_MEDIA_GUID)));
}

} // namespace fake
