/*
 * Samples the processor's mode and control register on entry and again just before the kernel
 * takes over, and passes both to the kernel in one configuration table. The pointer to the
 * installed record is kept between the two calls, so the exit sample may be taken only after
 * publishing has succeeded.
 */
#include "uefi/boot/cpu_state.h"

#include "include/arm.h"
#include "include/handover.h"
#include "uefi/boot/registers.h"
#include "uefi/support/console.h"
#include "uefi/support/tables.h"

namespace {

cpu_state_record* published_cpu_state;

bool is_hyp_mode(uint32_t cpsr) {
    return (cpsr & PSR_MODE_MASK) == PSR_MODE_HYP;
}

cpu_state read_cpu_state() {
    const uint32_t cpsr = read_cpsr();
    // HYP mode has a control register of its own, and reading that one outside HYP mode is
    // undefined, so the mode decides which is read.
    return {cpsr, is_hyp_mode(cpsr) ? read_hsctlr() : read_sctlr()};
}

/// The field is signed: from 8 up it is negative.
bool has_lpae() {
    const uint32_t vmsa = read_id_mmfr0() & ID_MMFR0_VMSA;
    return vmsa >= 5 && vmsa < 8;
}

} // namespace

status publish_cpu_state_table() {
    const cpu_state state = read_cpu_state();
    log_message(LOG_INFO "Entering in %s mode with MMU %sabled\n",
                is_hyp_mode(state.cpsr) ? "HYP" : "SVC",
                (state.control & SCTLR_M) != 0 ? "en" : "dis");

    pool_block<cpu_state_record> record;
    if (const status result = record.allocate(); failed(result)) {
        log_message(LOG_ERROR "allocate_pool() failed\n");
        return result;
    }
    record->at_entry = state;
    if (const status result = install_table(cpu_state_table, record.get()); failed(result)) {
        log_message(LOG_ERROR "install_configuration_table() failed\n");
        return result;
    }
    // The table is already installed by now, so a refusal has to withdraw it as well.
    if (!has_lpae()) {
        log_message(LOG_ERROR "This LPAE kernel is not supported by your CPU\n");
        withdraw_table(cpu_state_table, record.release());
        return status::unsupported;
    }
    // The installed table still refers to the record, so it must outlive this function.
    published_cpu_state = record.release();
    return status::success;
}

void record_cpu_state_at_exit() {
    published_cpu_state->at_exit = read_cpu_state();
}
