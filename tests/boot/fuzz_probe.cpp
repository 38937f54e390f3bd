// Any tree must give an address. The input is a list of edits to a sound tree, which reaches much
// deeper than bytes from nowhere; enough edits make any tree of that size.
#include "boot/memory_probe.h"
#include "tests/support/device_tree.h"

#include <algorithm>
#include <cstdlib>
#include <libfdt.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bytes sound_tree = make_tree(
        2, 2,
        {{"chosen", {cells("orvex,usable-memory-range", {0, 0x48000000, 0, 0x1000})}},
         {"bus", {}, {memory_node({0, 0x40000000, 0, 0x10000000, 1, 0, 1, 0})}},
         {"ram",
          {string_property("device_type", "memory"), cells("orvex,usable-memory", {0, 1, 2, 3})}}});

    bytes tree = sound_tree;
    for (; size >= 3; data += 3, size -= 3) {
        tree[(data[0] | size_t{data[1]} << 8) % tree.size()] = data[2];
    }

    // The tree ends where its header says, and the sanitizer watches that end.
    const size_t length = std::min<size_t>(fdt_totalsize(tree.data()), tree.size());
    fdt_set_totalsize(tree.data(), static_cast<uint32_t>(length));
    const bytes exact(tree.data(), tree.data() + std::max(length, sizeof(fdt_header)));

    constexpr uint32_t guess = 0x48001000;
    const uint32_t start = find_memory_start(guess, exact.data());
    if (start != guess && start % 0x200000 != 0) {
        std::abort();
    }
    return 0;
}
