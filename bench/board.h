// Where things lie on QEMU's virt board, for the benchmark and the programs that it runs there.
#pragma once

#define RAM_START 0x40000000
#define JOB_ADDRESS 0x44000000 // The stream to race on, or an image that is not to move
#define PROGRAM_STACK_TOP 0x46000000
#define OUTPUT_ADDRESS 0x46000000
#define HEAP_ADDRESS 0x4a000000

// Under -icount shift=0 an instruction takes 1 ns, and the virtual counter runs at 62.5 MHz.
#define INSTRUCTIONS_PER_TICK 16

// Fills the stack and the arena before a boot, to show afterwards how much of them was used.
#define UNTOUCHED 0xa5
