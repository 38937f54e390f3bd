// Device trees, written down as data.
#pragma once

#include "tests/support/files.h"

#include <string>
#include <vector>

struct tree_property {
    std::string name;
    bytes value;
};

struct tree_node {
    std::string name;
    std::vector<tree_property> properties;
    std::vector<tree_node> children = {};
};

tree_property cells(const std::string& name, std::initializer_list<uint32_t> values);
tree_property string_property(const std::string& name, const std::string& value);
tree_node memory_node(std::initializer_list<uint32_t> reg);

/// The flattened tree of a root with these cell counts.
bytes make_tree(uint32_t address_cells, uint32_t size_cells, const std::vector<tree_node>& nodes);
bytes flatten(const tree_node& root);
