#include "uefi/support/options.h"

#include "uefi/features/video_option.h"
#include "uefi/support/characters.h"
#include "uefi/support/command_line.h"
#include "uefi/support/console.h"
#include "uefi/support/pool.h"

#include <cstring>

option_flags boot_option_flags;
bool nokaslr_flag = true;

namespace {

void apply_efi_items(const char* list) {
    boot_option_flags.nochunk = list_contains_word(list, "nochunk");
    if (list_contains_word(list, "novamap")) {
        boot_option_flags.novamap = true;
    }
    boot_option_flags.flag_zero = false;
    if (list_contains_word(list, "disable_early_pci_dma")) {
        boot_option_flags.disable_early_pci_dma = true;
    }
    if (list_contains_word(list, "no_disable_early_pci_dma")) {
        boot_option_flags.disable_early_pci_dma = false;
    }
    if (list_contains_word(list, "debug")) {
        console_log_level = debug_log_level;
    }
}

void apply_parameter(const char* name, const char* value) {
    if (strcmp(name, "nokaslr") == 0) {
        nokaslr_flag = true;
    } else if (strcmp(name, "quiet") == 0) {
        console_log_level = quiet_log_level;
    } else if (strcmp(name, "noinitrd") == 0) {
        boot_option_flags.noinitrd = true;
    } else if (value != nullptr && strcmp(name, "efi") == 0) {
        apply_efi_items(value);
    } else if (value != nullptr && strcmp(name, "video") == 0 && take_prefix(value, "efifb:")) {
        parse_framebuffer_option(value);
    }
}

} // namespace

status parse_boot_options(const char* line) {
    if (line == nullptr) {
        return status::success;
    }
    const auto length = static_cast<uint32_t>(strnlen(line, max_command_line));
    pool_block<char> copy;
    if (const status result = copy.allocate(length + 1); failed(result)) {
        return result;
    }
    memcpy(copy.get(), line, length);
    copy.get()[length] = '\0';

    for (char* text = skip_white_space(copy.get()); *text != '\0';) {
        const char* name;
        const char* value;
        text = split_next_parameter(text, name, value);
        if (value == nullptr && strcmp(name, "--") == 0) {
            break;
        }
        apply_parameter(name, value);
    }
    return status::success;
}

char* split_next_parameter(char* text, const char*& name, const char*& value) {
    bool opened_by_quote = *text == '"';
    if (opened_by_quote) {
        ++text;
    }

    char* equals = nullptr;
    char* stop = text;
    for (bool quoted = opened_by_quote; *stop != '\0' && (quoted || !is_white_space(*stop));
         ++stop) {
        if (*stop == '=' && equals == nullptr && stop != text) {
            equals = stop;
        } else if (*stop == '"') {
            quoted = !quoted;
        }
    }

    name = text;
    value = nullptr;
    if (equals != nullptr) {
        *equals = '\0';
        value = equals + 1;
        if (*value == '"') {
            ++value;
            opened_by_quote = true;
        }
    }
    if (opened_by_quote && stop != text && stop[-1] == '"') {
        stop[-1] = '\0';
    }
    if (*stop != '\0') {
        *stop++ = '\0';
    }
    return skip_white_space(stop);
}

bool inverted_option_flag_zero() {
    return !boot_option_flags.flag_zero;
}
