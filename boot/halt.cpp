#include "boot/halt.h"

#include "include/entry_points.h"

[[gnu::noinline]] void print_character(char character) {
    asm volatile("" : : "r"(character)); // Keeps the calls, and so the messages, in the image.
}

void print_text(const char* text) {
    while (*text != '\0') {
        print_character(*text++);
    }
}

void halt_with_message(const char* message) {
    print_text("\n\n");
    print_text(message);
    print_text("\n\n -- System halted");
    for (;;) {
        asm volatile(""); // An endless loop with no effect at all would be undefined.
    }
}

void on_division_by_zero() {
    halt_with_message("Attempting division by 0!");
}

void on_buffer_overflow() {
    halt_with_message("detected buffer overflow");
}
