// The build puts this header in front of every C and C++ file for the target. With hidden
// visibility the compiler reaches a global relative to the program counter, which is right from the
// first instruction on. A global that asks for default visibility goes through the global offset
// table instead, and only code that runs after the table's correction may touch it.
#pragma once

#pragma GCC visibility push(hidden)
