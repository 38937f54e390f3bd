// The choice among the modes of a graphics output.
#pragma once

#include "include/efi/protocols.h"

/// Sets the mode that `framebuffer_request` asks for. Where that fails, the current mode stays.
void set_requested_mode(efi::graphics_output_protocol& output);
