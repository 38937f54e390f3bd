#include "lib/xz/branch_converter.h"

namespace xz {
namespace {

constexpr size_t instruction_size = 4;
constexpr uint8_t branch_with_link = 0xeb; // The top byte of an unconditional BL
constexpr size_t pc_lead = 8;              // How far the PC reads ahead of its instruction

[[gnu::noinline]] void restore_branch(uint8_t* instruction, const uint8_t* block) {
    const auto position = static_cast<size_t>(instruction - block);
    const auto target =
        static_cast<size_t>(instruction[0] | instruction[1] << 8 | instruction[2] << 16);
    const size_t offset = target - (position + pc_lead) / instruction_size;
    instruction[0] = static_cast<uint8_t>(offset);
    instruction[1] = static_cast<uint8_t>(offset >> 8);
    instruction[2] = static_cast<uint8_t>(offset >> 16);
}

} // namespace

void restore_arm_branches(uint8_t* block, size_t size) {
    const uint8_t* const end = block + (size - size % instruction_size);
#pragma GCC unroll 4
    for (uint8_t* instruction = block; instruction != end; instruction += instruction_size) {
        if (instruction[3] == branch_with_link) [[unlikely]] {
            restore_branch(instruction, block);
        }
    }
}

} // namespace xz
