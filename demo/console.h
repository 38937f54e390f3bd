// Output through semihosting, as lines of "kernel: name = value".
#pragma once

#include <cstdint>

void print(const char* text);
void print_hex(uint32_t value, int digits = 8);

void begin_report(const char* name);
void report(const char* name, const char* text);
void report(const char* name, uint32_t value);

/// 32-bit FNV-1a.
uint32_t checksum(const void* data, uint32_t size);

[[noreturn]] void power_off();
