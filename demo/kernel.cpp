// A kernel that prints what it was handed and switches the emulator off.
#include "demo/kernel.h"

#include "demo/console.h"
#include "include/arm.h"

namespace {

[[gnu::noinline]] void report_switch(const char* name, uint32_t bit) {
    report(name, bit != 0 ? "on" : "off");
}

} // namespace

void kernel_main(const entry_state& state) {
    // The same register holds flags and interrupt masks, so the mode has to be cut out before it
    // is compared.
    const uint32_t mode = state.cpsr & PSR_MODE_MASK;

    report("address", reinterpret_cast<uintptr_t>(state.start));
    report("size", state.size);
    report("checksum", checksum(state.start, state.size));
    report("r0", state.r0);
    report("r1", state.r1);
    report("r2", state.r2);
    report("cpsr", state.cpsr);
    report("mode", mode == PSR_MODE_HYP ? "HYP" : mode == PSR_MODE_SVC ? "SVC" : "other");
    report("control", state.control);
    // The switches take the masked bit as it is; its position doesn't matter, as anything but 0 is
    // on.
    report_switch("MMU", state.control & SCTLR_M);
    report_switch("D-cache", state.control & SCTLR_C);
    report_switch("I-cache", state.control & SCTLR_I);

    // All ones in r1 marks a start through the UEFI stub; the report then takes r2 as the device
    // tree's address.
    if (state.r1 == UINT32_MAX) {
        report_uefi_handover(state);
    }
    print("kernel: done\n");
    power_off();
}
