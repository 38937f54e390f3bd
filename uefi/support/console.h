// Text on the firmware's console.
#pragma once

#include "uefi/support/firmware.h"

// A message begins with the byte 0x01 and its level. Text without them always prints.
#define LOG_ERROR "\0013ERROR: "
#define LOG_WARNING "\0014WARNING: "
#define LOG_INFO "\0016"
#define LOG_DEBUG "\0017DEBUG: "

constexpr int32_t quiet_log_level = 4;
constexpr int32_t default_log_level = 7;
constexpr int32_t debug_log_level = 10;

/// Only messages below this level print.
extern int32_t console_log_level;

status write_console_utf16(const char16_t* text);

/// Writes UTF-8, with a carriage return before each line feed. Other bytes count as Latin-1.
void write_console_text(const char* text);

/// Formats like `format_text` and prints at most 255 bytes. Returns their count: 0 if the message
/// is filtered out, and -1 if it is cut.
int32_t log_message(const char* format, ...);
