// The options that the command line holds for the stub. The kernel gets the line unchanged.
#pragma once

#include "uefi/support/firmware.h"

struct option_flags {
    bool flag_zero;
    bool noinitrd;
    bool nochunk;
    bool novamap;
    bool disable_early_pci_dma;
};

extern option_flags boot_option_flags;
extern bool nokaslr_flag;

/// Sets the flags, the log level and the graphics request. `line` may be null.
status parse_boot_options(const char* line);

/// Cuts the parameter at `text` into its name and its value, in place and without the enclosing
/// quotes. `value` is null without an equals sign. Returns where the next parameter begins.
char* split_next_parameter(char* text, const char*& name, const char*& value);

bool inverted_option_flag_zero();
