#include "lib/xz/branch_converter.h"

namespace xz {
namespace {

constexpr size_t instruction_size = 4;
constexpr uint8_t branch_with_link = 0xeb; // The top byte of an unconditional BL
constexpr size_t pc_lead = 8;              // How far the PC reads ahead of its instruction

// Most instructions are not calls, and are passed over four at a time.
constexpr size_t group_size = 4 * instruction_size;

bool is_call(const uint8_t* instruction) {
    return instruction[3] == branch_with_link;
}

bool group_has_call(const uint8_t* group) {
    return is_call(group) || is_call(group + 4) || is_call(group + 8) || is_call(group + 12);
}

void restore_call(uint8_t* instruction, size_t position) {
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
    const uint8_t* const last_group = size < group_size ? block : end - group_size;
    for (uint8_t* next = block; next != end; next += instruction_size) {
        while (next < last_group && !group_has_call(next)) {
            next += group_size;
        }
        if (is_call(next)) {
            restore_call(next, static_cast<size_t>(next - block));
        }
    }
}

} // namespace xz
