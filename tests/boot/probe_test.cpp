#include "boot/memory_probe.h"
#include "tests/support/device_tree.h"

#include <gtest/gtest.h>
#include <libfdt.h>

namespace {

constexpr uint32_t guess = 0x08000000;

tree_node usable_range(std::initializer_list<uint32_t> values) {
    return {"chosen", {cells("orvex,usable-memory-range", values)}};
}

tree_node limited_memory(std::initializer_list<uint32_t> usable) {
    tree_node node = memory_node({0x20000000, 0x1000});
    node.properties.push_back(cells("orvex,usable-memory", usable));
    return node;
}

tree_node typed(std::string_view type) {
    return {"memory", {{"device_type", to_bytes(type)}, cells("reg", {0x40000000, 0x1000})}};
}

TEST(probe, finds_the_start_of_usable_ram) {
    using namespace std::string_view_literals;
    const tree_node ram = memory_node({0x40000000, 0x40000000});
    const tree_node wide_ram = memory_node({0, 0x40000000, 0, 0x40000000});
    const struct {
        const char* what;
        bytes tree;
        uint32_t start;
    } cases[] = {
        {"a tag list", to_bytes({2, 0x54410001, 0, 0}), guess},
        {"no memory", make_tree(1, 1, {}), guess},
        {"one range", make_tree(1, 1, {ram}), 0x40000000},
        {"no cell counts, a nested node", flatten({"", {}, {{"bus", {}, {ram}}}}), 0x40000000},
        {"a short cell count", flatten({"", {{"#size-cells", {0, 0, 2}}}, {ram}}), 0x40000000},
        {"three address cells", make_tree(3, 1, {memory_node({0, 0, 0x40000000, 1})}), guess},
        {"no size cells", make_tree(1, 0, {ram}), guess},
        {"the lowest, rounded up",
         make_tree(1, 1,
                   {memory_node({0x60000000, 1}), memory_node({0x50000000, 1, 0x40100000, 1})}),
         0x40200000},
        {"the guess lies in RAM", make_tree(1, 1, {memory_node({0, 1, guess, 1})}), guess},
        {"the guess lies just behind RAM", make_tree(1, 1, {memory_node({0, guess})}), 0},
        {"empty and partial entries", make_tree(1, 1, {memory_node({0, 0, 0x40000000, 1, 0})}),
         0x40000000},
        {"above and across 4 GiB",
         make_tree(2, 2, {memory_node({1, 0, 0, 0x40000000, 0, 0x80000000, 1, 0})}), 0x80000000},
        {"rounding wraps", make_tree(1, 1, {memory_node({0xffe00001, 1})}), 0},
        {"the last byte", make_tree(1, 1, {memory_node({0xffffffff, 1})}), guess},
        {"usable memory hides reg", make_tree(1, 1, {limited_memory({0x30000000, 1})}), 0x30000000},
        {"even when it is empty", make_tree(1, 1, {limited_memory({})}), guess},
        {"a usable range, its first entry only",
         make_tree(1, 1, {ram, usable_range({0x48000000, 0x08000000, 0x40000000, 1})}), 0x48000000},
        {"it outranks the guess",
         make_tree(1, 1, {memory_node({0, 0x40000000}), usable_range({0x400000, 0x40000000})}),
         0x400000},
        {"it misses RAM", make_tree(1, 1, {ram, usable_range({0x80000000, 0x1000})}), guess},
        {"it is empty", make_tree(1, 1, {ram, usable_range({0x48000000, 0})}), guess},
        {"it lies above 4 GiB", make_tree(2, 2, {wide_ram, usable_range({1, 0x48000000, 0, 1})}),
         guess},
        {"it is too short", make_tree(2, 2, {wide_ram, usable_range({0, 0x48000000, 0})}),
         0x40000000},
        {"another type", make_tree(1, 1, {typed("memory-controller\0"sv)}), guess},
        {"a type cut short", make_tree(1, 1, {typed("memo")}), guess},
        {"a type with no terminator", make_tree(1, 1, {typed("memory")}), 0x40000000},
    };
    for (const auto& [what, tree, start] : cases) {
        EXPECT_EQ(find_memory_start(guess, tree.data()), start) << what;
    }
    EXPECT_EQ(find_memory_start(guess, nullptr), guess);
}

TEST(probe, a_type_is_compared_within_its_length) {
    bytes tree = make_tree(1, 1, {typed("memory")});
    auto* type = fdt_get_property_w(tree.data(), fdt_path_offset(tree.data(), "/memory"),
                                    "device_type", nullptr);
    type->len = cpu_to_fdt32(5); // The "y" is now padding.
    EXPECT_EQ(find_memory_start(guess, tree.data()), guess);
}

TEST(probe, any_damaged_bit_still_gives_an_address) {
    const bytes good = make_tree(
        2, 1, {usable_range({0, 0x48000000, 0x1000}), memory_node({0, 0x40000000, 0x10000000})});
    size_t unharmed = 0;
    for (size_t bit = 0; bit < good.size() * 8; ++bit) {
        bytes tree = good;
        tree[bit / 8] ^= static_cast<uint8_t>(1 << bit % 8);
        if (fdt_totalsize(tree.data()) > tree.size()) {
            continue; // Only the header says where a tree ends.
        }
        const uint32_t start = find_memory_start(guess, tree.data());
        EXPECT_TRUE(start == guess || start % 0x200000 == 0) << "bit " << bit;
        unharmed += start == 0x48000000 ? 1 : 0;
    }
    EXPECT_GT(unharmed, 0);
}

} // namespace
