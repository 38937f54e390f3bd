// What the UEFI stub left for the kernel. Records are shown as plain words, so that the tests check
// their layout and do not just share it.
//
// This reads with the MMU off, which holds only in an emulator. On hardware all but the tree may
// still be in the data cache: read it through a cacheable mapping, or clean it first.
#include "demo/console.h"
#include "demo/kernel.h"
#include "demo/runtime_call.h"
#include "include/arm.h"
#include "include/efi/tcg.h"
#include "include/handover.h"

#include <libfdt.h>
#include <span>

namespace {

void report_words(const char* name, std::span<const uint32_t> words) {
    begin_report(name);
    for (const uint32_t& word : words) {
        print(&word == words.data() ? "0x" : " 0x");
        print_hex(word);
    }
    print("\n");
}

void report_values(const char* name, auto... values) {
    const uint32_t words[] = {static_cast<uint32_t>(values)...};
    report_words(name, words);
}

void report_record(const char* name, const auto* record) {
    if (record != nullptr) {
        report_words(name, {reinterpret_cast<const uint32_t*>(record), sizeof *record / 4});
    }
}

void report_text(const void* tree, const char* path, const char* name) {
    if (const void* text = fdt_getprop(tree, fdt_path_offset(tree, path), name, nullptr)) {
        report(name, static_cast<const char*>(text));
    }
}

/// Reports a property of /chosen that has `cells` cells. Returns its last cell, or 0 if none.
uint32_t report_chosen(const void* tree, const char* name, int cells) {
    int length = 0;
    const auto* value = static_cast<const fdt32_t*>(
        fdt_getprop(tree, fdt_path_offset(tree, "/chosen"), name, &length));
    if (length != cells * 4 || (cells == 2 && value[0] != 0)) {
        return 0;
    }
    report(name, fdt32_ld(&value[cells - 1]));
    return fdt32_ld(&value[cells - 1]);
}

template <typename record>
const record* find_table(const efi::system_table& system, const efi::configuration_table* tables,
                         const efi::guid& id) {
    for (const efi::configuration_table& entry : std::span(tables, system.table_count)) {
        if (entry.id == id) {
            return static_cast<const record*>(entry.table);
        }
    }
    return nullptr;
}

/// The firmware has made its own pointers virtual, and we run with the MMU off.
const void* to_physical(const firmware_map& map, const void* pointer) {
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    map.for_each([&](const efi::memory_descriptor& region) {
        if ((region.attribute & efi::memory_runtime) != 0 &&
            address - region.virtual_start < region.number_of_pages * efi::page_size) {
            pointer = reinterpret_cast<const void*>(address - region.virtual_start +
                                                    region.physical_start);
        }
    });
    return pointer;
}

void report_tables(const efi::system_table& system, const firmware_map& map) {
    const auto* tables =
        static_cast<const efi::configuration_table*>(to_physical(map, system.tables));

    const auto* snapshot = find_table<memory_map_snapshot>(system, tables, boot_memory_map_table);
    report("memory map table at", reinterpret_cast<uintptr_t>(snapshot));
    report_record("memory map table", snapshot);
    report_record("processor state", find_table<cpu_state_record>(system, tables, cpu_state_table));
    report_record("memreserve", find_table<memreserve_entry>(system, tables, memreserve_table));
    report_record("frame buffer",
                  find_table<framebuffer_description>(system, tables, framebuffer_table));

    if (const auto* seed = find_table<random_seed_record>(system, tables, random_seed_table)) {
        report_values("seed length and checksum", seed->length, checksum(seed->seed, seed->length));
    }
    if (const auto* disk = find_table<initrd_record>(system, tables, initrd_table)) {
        report_values("RAM disk base, size and checksum", disk->base, disk->size,
                      checksum(reinterpret_cast<const void*>(disk->base), disk->size));
    }
    if (const auto* log = find_table<tpm_event_log_record>(system, tables, tpm_event_log_table)) {
        report_words("event log", {&log->size, (sizeof *log + log->size) / 4});
    }
    // The table does not say how long it is. This much holds the few events of one boot.
    if (const auto* events = find_table<uint32_t>(system, tables, efi::tcg2_final_events_table)) {
        report_words("final events", {events, 256});
    }
}

void report_clock() {
    uint32_t low = 0;
    uint32_t high = 0;
    uint32_t frequency = 0;
    asm volatile("mrrc p15, 1, %0, %1, c14\n" // CNTVCT
                 "mrc p15, 0, %2, c14, c0, 0" // CNTFRQ
                 : "=r"(low), "=r"(high), "=r"(frequency));
    report_values("clock high, low and frequency", high, low, frequency);
}

/// Bus 0 of QEMU's "virt" board.
void report_pci_bridges(const void* tree) {
    const auto* reg = static_cast<const fdt32_t*>(
        fdt_getprop(tree, fdt_path_offset(tree, "/pcie@10000000"), "reg", nullptr));
    for (uint32_t device = 0; reg != nullptr && reg[0] == 0 && device < 32; ++device) {
        const auto* config =
            reinterpret_cast<volatile uint32_t*>(fdt32_ld(&reg[1]) + (device << 15));
        if (config[2] >> 16 == 0x0604) {
            report("PCI bridge command", config[1] & 0xffff);
        }
    }
}

} // namespace

void report_uefi_handover(const entry_state& state) {
    const auto* tree = reinterpret_cast<const void*>(state.r2);
    const auto* system =
        reinterpret_cast<const efi::system_table*>(report_chosen(tree, system_table_property, 2));
    if (system == nullptr) {
        return;
    }
    const firmware_map map{
        reinterpret_cast<const uint8_t*>(report_chosen(tree, map_start_property, 2)),
        report_chosen(tree, map_size_property, 1),
        report_chosen(tree, descriptor_size_property, 1)};
    if (map.descriptors == nullptr || report_chosen(tree, descriptor_version_property, 1) == 0) {
        return;
    }
    report_text(tree, "/chosen", "bootargs");
    report_text(tree, "/", "model");

    map.for_each([](const efi::memory_descriptor& region) {
        report_values("region type, start, pages, runtime, virtual", region.type,
                      region.physical_start, region.number_of_pages, region.attribute >> 63,
                      region.virtual_start);
    });
    report_tables(*system, map);
    report_pci_bridges(tree);
    report_clock();

    if ((state.cpsr & PSR_MODE_MASK) == PSR_MODE_SVC) {
        const variable_reading reading = read_secure_boot_variable(state, map, system->runtime);
        report_values("SecureBoot status and value", reading.status, reading.value);
    }
}
