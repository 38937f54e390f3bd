/*
 * Searches a device tree for the lowest RAM that may be used. The tree is screened before libfdt
 * walks it, and the root's cell counts then set how each entry is split. A range in /chosen, if
 * there is one, clips every memory entry; without one, an entry that holds the guess ends the
 * search at once. A tree that fails a check, or yields no RAM, leaves the guess as the answer.
 */
#include "boot/memory_probe.h"

#include "include/layout.h"

#include <algorithm>
#include <cstring>
#include <libfdt.h>
#include <span>

namespace {

using cell_list = std::span<const fdt32_t>;

/// How an (address, size) entry is laid out.
struct entry_format {
    uint32_t address_cells;
    uint32_t size_cells;

    // Only counts of 1 and 2 pass: 0 - 1 wraps to the largest uint32_t, and 3 - 1 is not below 2.
    bool is_valid() const { return address_cells - 1 < 2 && size_cells - 1 < 2; }
    uint32_t cells() const { return address_cells + size_cells; }
};

struct memory_range {
    uint32_t base;
    // Wider than base, as RAM from 0x80000000 with a size of 0x80000000 ends at 0x100000000.
    uint64_t end;
};

/// With the MMU off a misaligned read aborts, and libfdt trusts the structure block's alignment.
bool is_readable_tree(const void* tree) {
    // The order counts: null and misaligned pointers must be ruled out before fdt_magic reads
    // through them.
    return tree != nullptr && reinterpret_cast<uintptr_t>(tree) % 8 == 0 &&
           fdt_magic(tree) == FDT_MAGIC && fdt_off_dt_struct(tree) % FDT_TAGSIZE == 0;
}

/// A property's whole cells. The data pointer is null if the node or the property is missing.
cell_list read_property(const void* tree, int node, const char* name) {
    int length = 0;
    const auto* cells = static_cast<const fdt32_t*>(fdt_getprop(tree, node, name, &length));
    // Without a property, length holds a negative error code, which must not be turned into a
    // size.
    return {cells, cells != nullptr ? static_cast<size_t>(length) / sizeof(fdt32_t) : 0};
}

uint64_t read_cells_value(const fdt32_t* cells, uint32_t count) {
    const uint64_t first = fdt32_ld(cells);
    // The more significant cell comes first: 0x1 and 0x40000000 give 0x140000000.
    return count == 2 ? first << 32 | fdt32_ld(cells + 1) : first;
}

uint32_t read_root_cell_count(const void* tree, const char* name) {
    const cell_list value = read_property(tree, fdt_path_offset(tree, "/"), name);
    return value.empty() ? 1 : fdt32_ld(value.data());
}

/// Fails on an entry that is empty or begins above 4 GiB.
bool read_entry(cell_list entry, entry_format format, memory_range& range) {
    const uint64_t base = read_cells_value(&entry[0], format.address_cells);
    const uint64_t size = read_cells_value(&entry[format.address_cells], format.size_cells);
    // The cast may cut off high bits, but then the result is false and the range must not be used.
    range = {static_cast<uint32_t>(base), base + size};
    return size != 0 && base <= UINT32_MAX;
}

bool is_memory_type(const char* value, size_t length) {
    static constexpr char memory[] = "memory";
    // Accepts "memory" with or without its terminator. The comparison takes in the terminator when
    // there is a seventh byte, so "memory-x" fails.
    return length >= sizeof memory - 1 &&
           std::memcmp(value, memory, std::min(length, sizeof memory)) == 0;
}

/// The entries of a memory node; none for any other node.
cell_list read_memory_entries(const void* tree, int node) {
    int length = 0;
    const auto* type = static_cast<const char*>(fdt_getprop(tree, node, "device_type", &length));
    if (type == nullptr || !is_memory_type(type, static_cast<size_t>(length))) {
        return {};
    }
    const cell_list usable = read_property(tree, node, "orvex,usable-memory");
    // The first property wins by being there, even if it is empty; the node then has no entries.
    return usable.data() != nullptr ? usable : read_property(tree, node, "reg");
}

} // namespace

uint32_t find_memory_start(uint32_t guess, const void* tree) {
    if (!is_readable_tree(tree)) {
        return guess;
    }
    const entry_format format{read_root_cell_count(tree, "#address-cells"),
                              read_root_cell_count(tree, "#size-cells")};
    if (!format.is_valid()) {
        return guess;
    }

    const cell_list limit =
        read_property(tree, fdt_path_offset(tree, "/chosen"), "orvex,usable-memory-range");
    // A property too short for one entry counts as no limit, whereas a full one that read_entry
    // refuses ends the search with the guess.
    const bool is_limited = limit.size() >= format.cells();
    memory_range usable{};
    if (is_limited && !read_entry(limit, format, usable)) {
        return guess;
    }

    uint32_t lowest = UINT32_MAX;
    for (int node = fdt_next_node(tree, -1, nullptr); node >= 0;
         node = fdt_next_node(tree, node, nullptr)) {
        for (cell_list entries = read_memory_entries(tree, node); entries.size() >= format.cells();
             entries = entries.subspan(format.cells())) {
            memory_range ram{};
            if (!read_entry(entries, format, ram)) {
                continue;
            }
            if (is_limited) {
                // RAM and limit are intersected, and an empty result is skipped. The guess is not
                // tested on this path, so it can't override the limit.
                ram = {std::max(ram.base, usable.base), std::min(ram.end, usable.end)};
                if (ram.base >= ram.end) {
                    continue;
                }
            } else if (ram.base <= guess && guess < ram.end) {
                return guess;
            }
            lowest = std::min(lowest, ram.base);
        }
    }
    // UINT32_MAX still means that nothing was found. Taking 1 off first keeps an aligned address
    // as it is: 0x40000000 stays, while 0x40100000 becomes 0x40200000.
    return lowest == UINT32_MAX ? guess : ((lowest - 1) | (RAM_ALIGNMENT - 1)) + 1;
}
