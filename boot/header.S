// The headers that make one file both a raw boot image and a PE32 UEFI application. The image is
// linked at 0 and lies in memory as it lies in the file, so every address is a file offset too.

#include "boot/assembly.inc"

#define PE_MACHINE_ARMTHUMB_MIXED       0x01c2
#define PE_FILE_EXECUTABLE              0x0002
#define PE_FILE_NO_LINE_NUMBERS         0x0004
#define PE_FILE_32_BIT                  0x0100
#define PE_FILE_NO_DEBUG                0x0200
#define PE32_MAGIC                      0x010b
#define PE_EFI_APPLICATION              10
#define PE_DATA_DIRECTORIES             6
#define PE_SECTION_CODE                 0x00000020
#define PE_SECTION_DATA                 0x00000040
#define PE_SECTION_EXECUTE              0x20000000
#define PE_SECTION_READ                 0x40000000
#define PE_SECTION_WRITE                0x80000000

.macro pe_section name, start, file_size, memory_size, flags
        .ascii  "\name\0\0\0"
        .word   \memory_size            // VirtualSize
        .word   \start                  // VirtualAddress
        .word   \file_size              // SizeOfRawData
        .word   \start                  // PointerToRawData
        .word   0, 0, 0                 // no relocations, no line numbers
        .word   \flags                  // Characteristics
.endm

        .section .header, "ax"

        .global image_header
image_header:
        eor     r5, r5, #0x4d000        // This reads "MZ", and the second undoes the first.
        eor     r5, r5, #0x4d000
        .rept   6
        mov     r0, r0
        .endr
        b       boot_entry
        .word   0x016f2818              // magic number
        .word   0                       // start address: the image runs anywhere
        .word   data_end                // end address
        .word   0x04030201              // little-endian
        .word   0x45454545              // the next word is valid
        .word   loader_info_table
        .word   .Lpe_header - image_header

.Lpe_header:
        .ascii  "PE\0\0"
        .hword  PE_MACHINE_ARMTHUMB_MIXED
        .hword  2                       // NumberOfSections
        .word   0, 0, 0                 // no time stamp, no symbols
        .hword  .Lsection_table - .Loptional_header
        .hword  PE_FILE_EXECUTABLE | PE_FILE_NO_LINE_NUMBERS | PE_FILE_32_BIT | PE_FILE_NO_DEBUG

.Loptional_header:
        .hword  PE32_MAGIC
        .byte   0x02, 0x14              // linker version
        .word   text_size               // SizeOfCode
        .word   data_memory_size        // SizeOfInitializedData
        .word   0                       // SizeOfUninitializedData
        .word   uefi_entry_gate         // AddressOfEntryPoint
        .word   text_start              // BaseOfCode
        .word   data_start              // BaseOfData
        .word   0                       // ImageBase
        .word   SECTION_ALIGNMENT
        .word   FILE_ALIGNMENT
        .hword  0, 0                    // operating system version
        .hword  3, 0                    // image version
        .hword  0, 0                    // subsystem version
        .word   0                       // Win32VersionValue
        .word   image_end               // SizeOfImage
        .word   HEADERS_SIZE
        .word   0                       // CheckSum
        .hword  PE_EFI_APPLICATION
        .hword  0                       // DllCharacteristics
        .word   0, 0, 0, 0              // stack and heap sizes
        .word   0                       // LoaderFlags
        .word   PE_DATA_DIRECTORIES
        .zero   PE_DATA_DIRECTORIES * 8

.Lsection_table:
        pe_section .text, text_start, text_size, text_size, \
                   (PE_SECTION_CODE | PE_SECTION_EXECUTE | PE_SECTION_READ)
        pe_section .data, data_start, data_file_size, data_memory_size, \
                   (PE_SECTION_DATA | PE_SECTION_READ | PE_SECTION_WRITE)

        armv7   nop
        armv7   nop
        .org    HEADERS_SIZE

// For boot loaders; the image itself never reads it. Each entry begins with its length in words.
        .section .loader_info, "a"
        .balign 4

        .global loader_info_table
loader_info_table:
        .word   (.Lend_of_table - loader_info_table) / 4
        .ascii  "KWSZ"
        .word   unpacked_size_word
        .word   kernel_bss_size
        .word   KERNEL_OFFSET
        .word   SCRATCH_ARENA_SIZE
.Lend_of_table:
        .word   0
