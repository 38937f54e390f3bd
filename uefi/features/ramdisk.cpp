#include "uefi/features/ramdisk.h"

#include "uefi/features/measurement.h"
#include "uefi/support/console.h"
#include "uefi/support/option_files.h"
#include "uefi/support/options.h"
#include "uefi/support/pages.h"
#include "uefi/support/tables.h"

namespace {

struct vendor_media_path {
    efi::device_path node;
    efi::guid vendor;
    efi::device_path end;
};
static_assert(sizeof(vendor_media_path) == 24);

constexpr vendor_media_path initrd_media_device_path = {
    {efi::device_path::media, efi::device_path::media_vendor, offsetof(vendor_media_path, end)},
    ORVEX_EFI_INITRD_MEDIA_GUID,
    {efi::device_path::end, efi::device_path::end_entire, sizeof(efi::device_path)},
};

struct loaded_ramdisk {
    page_block pages;
    uint32_t size = 0; // A loader may deliver less than it had pages allocated for.
};

status load_from_loader(efi::load_file2_protocol* loader, const efi::device_path* path,
                        uint32_t limit, loaded_ramdisk& disk) {
    if (loader->load_file(loader, path, false, &disk.size, nullptr) != status::buffer_too_small) {
        return status::load_error;
    }
    if (const status result = disk.pages.allocate_below(disk.size, limit); failed(result)) {
        return result;
    }
    if (failed(loader->load_file(loader, path, false, &disk.size, disk.pages.data())) ||
        disk.size > disk.pages.size) {
        return status::load_error;
    }

    log_message(LOG_INFO "Loaded initrd from ORVEX_EFI_INITRD_MEDIA_GUID device path\n");
    if (disk.size != 0 &&
        !failed(measure_tagged_data(disk.pages.data(), disk.size, measured_event::initrd))) {
        log_message(LOG_INFO "Measured initrd data into PCR 9\n");
    }
    return status::success;
}

/// The result is `not_ready` when there are no files to be had.
status load_from_files(const efi::loaded_image_protocol* image, uint32_t soft_limit,
                       uint32_t hard_limit, loaded_ramdisk& disk) {
    if (image == nullptr) {
        return status::not_ready;
    }
    static constexpr char16_t option[] = u"initrd=";
    const status result =
        load_option_files(*image, option, sizeof option - sizeof *option, soft_limit, hard_limit,
                          &disk.pages.address, &disk.pages.size);
    if (!failed(result)) {
        disk.size = disk.pages.size;
        log_message(LOG_INFO "Loaded initrd from command line option\n");
    }
    return result == status::unsupported ? status::not_ready : result;
}

status publish_ramdisk(loaded_ramdisk& disk, const initrd_record** installed) {
    pool_block<initrd_record> record;
    if (const status result = record.allocate(); failed(result)) {
        return result;
    }
    *record = {disk.pages.address, disk.size};
    if (const status result = install_table(initrd_table, record.get()); failed(result)) {
        return result;
    }
    if (installed != nullptr) {
        *installed = record.get();
    }
    record.release();
    disk.pages.release();
    return status::success;
}

status load_and_publish(const efi::loaded_image_protocol* image, uint32_t soft_limit,
                        uint32_t hard_limit, const initrd_record** installed) {
    loaded_ramdisk disk;
    const efi::device_path* path = &initrd_media_device_path.node;
    efi::load_file2_protocol* loader;
    status result = protocol_on_path(path, loader);
    const bool offered = !failed(result);
    if (offered) {
        result = load_from_loader(loader, path, hard_limit, disk);
    }

    if (result == status::not_found) {
        result = load_from_files(image, soft_limit, hard_limit, disk);
        if (result == status::not_ready) {
            // One that was on offer and found no pages has been lost.
            return offered ? status::not_found : status::success;
        }
    }
    return failed(result) ? result : publish_ramdisk(disk, installed);
}

} // namespace

status load_initial_ramdisk(const efi::loaded_image_protocol* image, uint32_t soft_limit,
                            uint32_t hard_limit, const initrd_record** installed) {
    if (boot_option_flags.noinitrd) {
        return status::success;
    }
    const status result = load_and_publish(image, soft_limit, hard_limit, installed);
    if (failed(result)) {
        log_message(LOG_ERROR "Failed to load initrd: 0x%lx\n", result);
    }
    return result;
}
