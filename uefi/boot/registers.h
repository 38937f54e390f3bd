// The processor registers that the stub reads. Only the target compiles registers.cpp.
#pragma once

#include <cstdint>

uint32_t read_cpsr();
uint32_t read_sctlr();
uint32_t read_hsctlr(); // Undefined outside HYP mode.
uint32_t read_id_mmfr0();
