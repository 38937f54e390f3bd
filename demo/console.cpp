/*
 * Sends all output through a single trap that gives the emulator an operation and its argument. A
 * report line is built from several such calls, so it does not go out in one piece.
 */
#include "demo/console.h"

namespace {

constexpr uint32_t sys_write0 = 0x04;
constexpr uint32_t sys_exit = 0x18;
constexpr uintptr_t application_exit = 0x20026;

void semihosting(uint32_t operation, uintptr_t argument) {
    // The host expects the operation in r0 and the argument in r1, and answers in r0. The trap
    // overwrites lr when taken in SVC mode, and the host reads the text from memory, hence the
    // clobbers.
    register uint32_t r0 asm("r0") = operation;
    register uintptr_t r1 asm("r1") = argument;
    asm volatile("svc 0x123456" : "+r"(r0) : "r"(r1) : "lr", "memory");
}

} // namespace

void print(const char* text) {
    semihosting(sys_write0, reinterpret_cast<uintptr_t>(text));
}

void print_hex(uint32_t value, int digits) {
    char text[9];
    // Fills from the right, so digits must lie between 0 and 8. The value 0x1a2 with 4 digits
    // gives "01a2"; digits that don't fit on the left are dropped.
    for (text[digits] = '\0'; digits-- > 0; value >>= 4) {
        text[digits] = "0123456789abcdef"[value % 16];
    }
    print(text);
}

void begin_report(const char* name) {
    print("kernel: ");
    print(name);
    print(" = ");
}

void report(const char* name, const char* text) {
    begin_report(name);
    print(text);
    print("\n");
}

void report(const char* name, uint32_t value) {
    begin_report(name);
    print("0x");
    print_hex(value);
    print("\n");
}

uint32_t checksum(const void* data, uint32_t size) {
    uint32_t hash = 0x811c9dc5;
    for (uint32_t i = 0; i < size; ++i) {
        hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 0x01000193;
    }
    return hash;
}

void power_off() {
    for (;;) {
        // Repeated because a call that came back would break the promise not to return.
        semihosting(sys_exit, application_exit);
    }
}
