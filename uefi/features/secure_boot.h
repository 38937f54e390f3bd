// Whether UEFI Secure Boot is in force.
#pragma once

#include "include/efi/base.h"

inline constexpr efi::guid machine_owner_variable = {
    0x605dab50, 0xe046, 0x4300, {0xab, 0xb6, 0x3d, 0xd8, 0x10, 0xdd, 0x8b, 0x23}};

enum class secure_boot_state : int32_t {
    unknown = 1,
    disabled = 2,
    enabled = 3,
};

secure_boot_state query_secure_boot_state();
