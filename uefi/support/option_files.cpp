#include "uefi/support/option_files.h"

#include "uefi/support/console.h"
#include "uefi/support/files.h"
#include "uefi/support/pages.h"

#include <cstring>
#include <span>

namespace {

/// The load options that are still to be searched.
using option_text = std::span<const char16_t>;

/// The place to correct the load options of a firmware that garbles them.
void adjust_load_options(const char16_t*& /*options*/, uint32_t& /*size*/) {}

option_text options_of(const efi::loaded_image_protocol& image) {
    const char16_t* options = image.load_options;
    uint32_t size = options != nullptr ? image.load_options_size : 0;
    adjust_load_options(options, size);
    return {options, size / sizeof *options};
}

/// Moves behind the next occurrence of `option` that has anything behind it, even inside a word.
bool find_option(option_text& text, const char16_t* option, int32_t option_size) {
    const auto size = static_cast<size_t>(option_size);
    const size_t length = size / sizeof *option;
    for (; !text.empty(); text = text.subspan(1)) {
        if (text.size() > length && memcmp(text.data(), option, size) == 0) {
            text = text.subspan(length);
            return true;
        }
    }
    return false;
}

void take_file_name(option_text& text, char16_t* name) {
    while (!text.empty() && (text.front() == '/' || text.front() == '\\')) {
        text = text.subspan(1);
    }
    uint32_t length = 0;
    while (!text.empty() && length < max_file_name) {
        const char16_t unit = text.front();
        text = text.subspan(1);
        if (unit == 0 || unit == ' ' || unit == '\n') {
            break;
        }
        name[length++] = unit;
    }
    name[length] = 0;
}

/// Makes `buffer` longer by `extra` bytes. It moves when its last page is too short for them.
status grow_buffer(page_block& buffer, uint64_t extra, uint32_t soft_limit, uint32_t hard_limit) {
    if (extra > UINT32_MAX - buffer.size) {
        return status::out_of_resources;
    }
    const uint32_t size = buffer.size + static_cast<uint32_t>(extra);
    if (pages_for(size) == pages_for(buffer.size)) {
        buffer.size = size;
        return status::success;
    }

    page_block larger;
    status result = status::out_of_resources;
    if (soft_limit < hard_limit) {
        result = larger.allocate_below(size, soft_limit);
    }
    if (result == status::out_of_resources) {
        result = larger.allocate_below(size, hard_limit);
    }
    if (failed(result)) {
        return result;
    }
    if (buffer.size != 0) {
        memcpy(larger.data(), buffer.data(), buffer.size);
    }
    buffer.swap(larger);
    return status::success;
}

} // namespace

status load_option_files(const efi::loaded_image_protocol& image, const char16_t* option,
                         int32_t option_size, uint32_t soft_limit, uint32_t hard_limit,
                         uint32_t* address, uint32_t* size) {
    if (address == nullptr || size == nullptr) {
        return status::invalid_parameter;
    }

    page_block buffer;
    for (option_text text = options_of(image); find_option(text, option, option_size);) {
        file_info_with_name named;
        take_file_name(text, named.name);
        input_file file;
        if (const status result = file.open(image.device, named); failed(result)) {
            return result;
        }

        const uint32_t offset = buffer.size;
        if (const status result = grow_buffer(buffer, named.info.file_size, soft_limit, hard_limit);
            failed(result)) {
            log_message(LOG_ERROR "Failed to allocate memory for files\n");
            return result;
        }
        if (const status result = file.read(buffer.data() + offset, buffer.size - offset);
            failed(result)) {
            return result;
        }
    }

    *address = buffer.address;
    *size = buffer.size;
    buffer.release();
    return *size != 0 ? status::success : status::not_ready;
}
