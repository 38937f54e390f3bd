/*
 * Reads the status register and three CP15 registers through inline assembly.
 */
#include "uefi/boot/registers.h"

namespace {

// The instruction encodes these numbers, so they must be compile-time constants. They stand in the
// order of the mrc operands.
template <int Opc1, int Crn, int Crm, int Opc2>
uint32_t read_cp15() {
    uint32_t value;
    asm volatile("mrc p15, %c1, %0, c%c2, c%c3, %c4"
                 : "=r"(value)
                 : "i"(Opc1), "i"(Crn), "i"(Crm), "i"(Opc2));
    return value;
}

} // namespace

uint32_t read_cpsr() {
    uint32_t value;
    asm volatile("mrs %0, cpsr" : "=r"(value));
    return value;
}

uint32_t read_sctlr() {
    return read_cp15<0, 1, 0, 0>();
}

uint32_t read_hsctlr() {
    return read_cp15<4, 1, 0, 0>();
}

uint32_t read_id_mmfr0() {
    return read_cp15<0, 0, 1, 4>();
}
