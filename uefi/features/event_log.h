// The firmware's event log, copied to where it outlives boot services.
#pragma once

#include "include/efi/tcg.h"

/// Installs `tpm_event_log_table`, if the firmware keeps a log.
void collect_tpm_event_log();

/// Installs nothing for a log that does not lie within the address space. A truncated log is copied
/// like any other. `final_events` may be null.
void install_tpm_event_log_table(efi::log_format format, efi::physical_address location,
                                 efi::physical_address last_entry, bool truncated,
                                 const efi::final_events* final_events);
