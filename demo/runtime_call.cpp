/*
 * Reads a firmware variable under page tables of its own. The tables are built in the free memory
 * above the stack, with the kernel mapped one to one, so that code and stack stay where they are
 * when the MMU goes on, and the runtime regions at the addresses the firmware now expects. Mapping
 * and installing must be done before the switch, and the old control value is put back right after
 * the call.
 */
#include "demo/runtime_call.h"

#include "include/arm.h"

#include <cstring>

namespace {

// 4096 entries of 4 bytes, one for each MiB; a second-level table has 256, one for each 4 KiB
// page.
constexpr uint32_t first_level_size = 0x4000;
constexpr uint32_t second_level_size = 0x400;
constexpr uint32_t points_to_table = 0x1;
constexpr uint32_t device_page = 0x32; // full access, strongly ordered
constexpr uint32_t memory_page = 0x72; // full access, normal and uncached
constexpr uint64_t can_be_write_back = 0x8;

/// Short-descriptor translation tables, built one behind the other in free memory.
class translation_tables {
public:
    explicit translation_tables(uintptr_t free_memory)
        : next_free_((free_memory + first_level_size - 1) & ~(first_level_size - 1)),
          first_level_(take(first_level_size)) {}

    void map(uint32_t address, uint32_t physical, uint32_t pages, uint32_t attributes) {
        for (; pages != 0; --pages, address += efi::page_size, physical += efi::page_size) {
            // The address 0x40123000 uses first-level entry 0x401 and, in the table behind it,
            // entry 0x23.
            uint32_t& section = first_level_[address >> 20];
            if (section == 0) {
                section = reinterpret_cast<uintptr_t>(take(second_level_size)) | points_to_table;
            }
            reinterpret_cast<uint32_t*>(section - points_to_table)[address >> 12 & 0xff] =
                physical | attributes;
        }
    }

    void install() const {
        // TTBCR 0 sends every address through TTBR0, and DACR 1 makes domain 0 a client, so that
        // the entries' permissions apply. Stale translations are dropped last, and dsb waits for
        // that.
        asm volatile("mcr p15, 0, %0, c2, c0, 2\n" // TTBCR
                     "mcr p15, 0, %1, c2, c0, 0\n" // TTBR0
                     "mcr p15, 0, %2, c3, c0, 0\n" // DACR
                     "mcr p15, 0, %0, c8, c7, 0\n" // TLBIALL
                     "dsb"
                     :
                     : "r"(0), "r"(first_level_), "r"(1)
                     : "memory");
    }

private:
    uint32_t* take(uint32_t size) {
        next_free_ += size;
        // Zeroed because a zero entry maps nothing, and map takes it as a sign that no
        // second-level table exists yet.
        return static_cast<uint32_t*>(
            std::memset(reinterpret_cast<void*>(next_free_ - size), 0, size));
    }

    // Must stay ahead of first_level_: members are initialized in this order, and take already
    // needs the aligned address.
    uintptr_t next_free_;
    uint32_t* first_level_;
};

void write_sctlr(uint32_t value) {
    // The first isb completes earlier system register writes, and the second makes the next
    // instructions run under the new setting.
    asm volatile("isb; mcr p15, 0, %0, c1, c0, 0; isb" : : "r"(value) : "memory");
}

} // namespace

variable_reading read_secure_boot_variable(const entry_state& state, const firmware_map& map,
                                           const efi::runtime_services* runtime) {
    translation_tables tables(state.stack_top);
    const auto start = reinterpret_cast<uintptr_t>(state.start);
    // The extra page holds stack_top itself: 0x2400 bytes need 2 + 1 pages. The tables above need
    // no mapping, as the table walk uses physical addresses.
    tables.map(start, start, (state.stack_top - start) / efi::page_size + 1, memory_page);
    map.for_each([&](const efi::memory_descriptor& region) {
        if ((region.attribute & efi::memory_runtime) != 0) {
            tables.map(static_cast<uint32_t>(region.virtual_start),
                       static_cast<uint32_t>(region.physical_start),
                       static_cast<uint32_t>(region.number_of_pages),
                       (region.attribute & can_be_write_back) != 0 ? memory_page : device_page);
        }
    });
    tables.install();

    variable_reading reading{};
    efi::uintn size = sizeof reading.value;
    // Clearing TRE makes the attribute bits in the entries count directly; clearing A allows the
    // firmware unaligned accesses.
    write_sctlr((state.control | SCTLR_M) & ~uint32_t{SCTLR_TRE | SCTLR_A});
    // runtime is a virtual address, so even fetching the function pointer has to wait for the MMU.
    // The size goes in as the room available.
    reading.status =
        runtime->get_variable(u"SecureBoot", &efi::global_variable, nullptr, &size, &reading.value);
    write_sctlr(state.control);
    return reading;
}
