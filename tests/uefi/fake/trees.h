// Making device trees for the stub, and reading those that it makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fake {

/// A tree with this "model", two memory reservations and the "bootargs" "old". It has `slack`
/// unused bytes.
std::string make_tree(const std::string& model, int slack = 100);

/// Installs the firmware's own tree, and returns where it lies.
char* set_firmware_tree(const std::string& tree);

/// A property that is a string with its NUL.
std::optional<std::string> text_property(const void* tree, const char* path, const char* name);

/// A big-endian property of exactly `size` bytes.
std::optional<uint64_t> number_property(const void* tree, const char* path, const char* name,
                                        int size);

} // namespace fake
