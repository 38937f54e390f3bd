// The processor's state, recorded for the kernel.
#pragma once

#include "uefi/support/firmware.h"

/// Installs `cpu_state_table` with the present state. Refuses a processor without the large
/// physical address extension, which the kernel needs.
status publish_cpu_state_table();

/// Completes the record that `publish_cpu_state_table` has installed. Calls no firmware.
void record_cpu_state_at_exit();
