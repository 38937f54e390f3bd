#pragma once

#include <cstddef>
#include <cstdint>

namespace xz {

/// Undoes the ARM branch converter on a whole block. The packer made the target of each BL
/// absolute, so that all calls of one function look alike; this makes them relative again.
void restore_arm_branches(uint8_t* block, size_t size);

} // namespace xz
