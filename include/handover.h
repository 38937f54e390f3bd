// What the kernel receives on the UEFI road: properties in /chosen, and configuration tables, each
// given here as its GUID and the little-endian record that it points to.
#pragma once

#include "include/efi/base.h"

// Properties of /chosen, big-endian. The two addresses have 64 bits, the others 32.
inline constexpr char system_table_property[] = "orvex,uefi-system-table";
inline constexpr char map_start_property[] = "orvex,uefi-mmap-start";
inline constexpr char map_size_property[] = "orvex,uefi-mmap-size";
inline constexpr char descriptor_size_property[] = "orvex,uefi-mmap-desc-size";
inline constexpr char descriptor_version_property[] = "orvex,uefi-mmap-desc-ver";

// The final memory map, with the virtual addresses of the runtime regions.

inline constexpr efi::guid boot_memory_map_table = {
    0x800f683f, 0xd08b, 0x423a, {0xa2, 0x93, 0x96, 0x5c, 0x3c, 0x6f, 0xe2, 0xb4}};

struct memory_map_snapshot {
    uint32_t map_size;
    uint32_t descriptor_size;
    uint32_t descriptor_version;
    uint32_t map_key;
    uint32_t buffer_size;
    uint32_t reserved;
    uint8_t descriptors[];
};
static_assert(offsetof(memory_map_snapshot, descriptors) == 24);

// An all-zero entry for the kernel to keep its own reservations in.

inline constexpr efi::guid memreserve_table = {
    0x888eb0c6, 0x8ede, 0x4ff5, {0xa8, 0xf0, 0x9a, 0xee, 0x5c, 0xb9, 0x77, 0xc2}};

struct memreserve_entry {
    uint32_t first_word;
    uint32_t second_word;
    uint64_t double_word;
};
static_assert(sizeof(memreserve_entry) == 16);

// The processor as the firmware handed it over, and as it was after boot services.

inline constexpr efi::guid cpu_state_table = {
    0xef79e4aa, 0x3c3d, 0x4989, {0xb9, 0x02, 0x07, 0xa9, 0x43, 0xe5, 0x50, 0xd2}};

struct cpu_state {
    uint32_t cpsr;
    uint32_t control; // HSCTLR in HYP mode, else SCTLR
};

struct cpu_state_record {
    cpu_state at_entry;
    cpu_state at_exit;
};
static_assert(sizeof(cpu_state_record) == 16);

// The linear frame buffer. Absent without a graphics output.

inline constexpr efi::guid framebuffer_table = {
    0xe03fc20a, 0x85dc, 0x406e, {0xb9, 0x0e, 0x4a, 0xb5, 0x02, 0x37, 0x1d, 0x95}};

struct color_field {
    uint8_t size;
    uint8_t position;
};

struct framebuffer_description {
    static constexpr uint8_t uefi_type = 0x70;
    static constexpr uint32_t capability_always = 1 << 0;
    static constexpr uint32_t capability_64_bit_base = 1 << 1;

    uint8_t zero0[15];
    uint8_t type;
    uint8_t zero1[2];
    uint16_t width;
    uint16_t height;
    uint16_t bits_per_pixel;
    uint32_t base_low;
    uint32_t size;
    uint8_t zero2[4];
    uint16_t line_length;
    color_field red, green, blue, reserved;
    uint8_t zero3[4];
    uint16_t one;
    uint8_t zero4[2];
    [[gnu::packed]] uint32_t capabilities;
    [[gnu::packed]] uint32_t base_high;
    uint8_t zero5[2];
};
static_assert(offsetof(framebuffer_description, base_low) == 24);
static_assert(offsetof(framebuffer_description, red) == 38);
static_assert(offsetof(framebuffer_description, capabilities) == 54);
static_assert(sizeof(framebuffer_description) == 64);

// Entropy. Absent when the firmware has none.

inline constexpr efi::guid random_seed_table = {
    0x1ce1e5bc, 0x7ceb, 0x42f2, {0x81, 0xe5, 0x8a, 0xad, 0xf1, 0x80, 0xf5, 0x7b}};

struct random_seed_record {
    uint32_t length;
    uint8_t seed[];
};

// A copy of the firmware's event log. Absent without measured boot.

inline constexpr efi::guid tpm_event_log_table = {
    0xb7799cb0, 0xeca2, 0x4943, {0x96, 0x67, 0x1f, 0xae, 0x07, 0xb7, 0x47, 0xfa}};

struct tpm_event_log_record {
    uint32_t size;
    uint32_t final_events_size; // How much of the final-events table the copy holds already.
    uint8_t version;            // 1: the TCG 1.2 format; 2: the crypto-agile one
    uint8_t log[];
};
static_assert(offsetof(tpm_event_log_record, log) == 9 && sizeof(tpm_event_log_record) == 12);

// The initial RAM disk, if one was loaded. A loader offers it on a device path of the same GUID.

inline constexpr efi::guid ORVEX_EFI_INITRD_MEDIA_GUID = {
    0x5568e427, 0x68fc, 0x4f3d, {0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68}};
inline constexpr efi::guid initrd_table = ORVEX_EFI_INITRD_MEDIA_GUID;

struct initrd_record {
    uint32_t base;
    uint32_t size;
};
