/*
 * Writes nested nodes out as a flattened device tree through libfdt. The small builders make
 * properties and nodes, make_tree sets them under a root, and flatten does the writing. libfdt's
 * sequential calls have a fixed order: create, reservation map, nodes, finish. Within a node,
 * properties must come before children, which is why add_node has two loops.
 */
#include "tests/support/device_tree.h"

#include <libfdt.h>
#include <stdexcept>

namespace {

void check(int result) {
    if (result < 0) {
        throw std::runtime_error("libfdt error " + std::to_string(result));
    }
}

void add_node(void* tree, const tree_node& node) {
    check(fdt_begin_node(tree, node.name.c_str()));
    for (const auto& [name, value] : node.properties) {
        // An empty vector's data() may be null, so a valid pointer goes with the length 0.
        const void* const data = value.empty() ? static_cast<const void*>("") : value.data();
        check(fdt_property(tree, name.c_str(), data, static_cast<int>(value.size())));
    }
    for (const tree_node& child : node.children) {
        add_node(tree, child);
    }
    check(fdt_end_node(tree));
}

} // namespace

tree_property cells(const std::string& name, std::initializer_list<uint32_t> values) {
    tree_property property{name, {}};
    for (const uint32_t value : values) {
        // Cells are big-endian: 0x12345678 is stored as 12 34 56 78.
        for (const int shift : {24, 16, 8, 0}) {
            property.value.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    return property;
}

tree_property string_property(const std::string& name, const std::string& value) {
    // The terminator counts towards the property's length.
    return {name, to_bytes(value + '\0')};
}

tree_node memory_node(std::initializer_list<uint32_t> reg) {
    return {"memory", {string_property("device_type", "memory"), cells("reg", reg)}};
}

bytes make_tree(uint32_t address_cells, uint32_t size_cells, const std::vector<tree_node>& nodes) {
    return flatten({"",
                    {cells("#address-cells", {address_cells}), cells("#size-cells", {size_cells})},
                    nodes});
}

bytes flatten(const tree_node& root) {
    // The tree must fit in 64 KiB; past that libfdt reports an error and check throws.
    bytes tree(0x10000);
    check(fdt_create(tree.data(), static_cast<int>(tree.size())));
    check(fdt_finish_reservemap(tree.data()));
    add_node(tree.data(), root);
    check(fdt_finish(tree.data()));
    // Only the used part is returned.
    return {tree.begin(), tree.begin() + fdt_totalsize(tree.data())};
}
