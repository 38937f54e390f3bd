// The start code's voice and its last word. Neither uses the global offset table, as the UEFI stub
// can end up here before that is corrected.
#pragma once

extern "C" {

/// The character output. No board's console is known here, so it shows nothing: put a breakpoint
/// on it, or a write to your UART into it.
void print_character(char character);

void print_text(const char* text);

[[noreturn, gnu::visibility("default")]] void halt_with_message(const char* message);

/// Where a string operation with a length check goes when the check fails.
[[noreturn]] void on_buffer_overflow();
}
