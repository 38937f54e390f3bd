// The command line: the image's load options as UTF-8.
#pragma once

#include "include/efi/protocols.h"

/// In bytes, without the NUL.
constexpr uint32_t max_command_line = 1023;

/// Measures the raw load options and converts their first line. Returns a block of pool that the
/// caller owns and sets `size` to that of the block, or returns null.
char* load_options_to_command_line(const efi::loaded_image_protocol& image, int32_t& size);
