// Entropy for the kernel.
#pragma once

#include "uefi/support/firmware.h"

/// Installs `random_seed_table` with bytes from the firmware's generator, the "RandomSeed" variable
/// and an earlier loader's table. The last two are used up. Without fresh bytes nothing changes.
status gather_random_seed();

/// Fills `buffer` by the generator's default algorithm.
status read_firmware_random(uint32_t size, uint8_t* buffer);
