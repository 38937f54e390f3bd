// Input from the firmware's console.
#pragma once

#include "uefi/support/firmware.h"

/// The result is `timeout` when no key comes in time.
status wait_for_keystroke(uint32_t microseconds, efi::input_key& key);
