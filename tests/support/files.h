#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using bytes = std::vector<uint8_t>;

inline void append(bytes& to, const bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

bytes read_file(const std::filesystem::path& path);

/// A fresh file name in a folder of this process's own. The folder goes when the process ends,
/// unless keep_temporary_files has been called.
std::filesystem::path temporary_path(std::string_view name);
void keep_temporary_files();

void write_file(const std::filesystem::path& path, std::span<const uint8_t> content);
std::filesystem::path write_temporary(std::string_view name, std::span<const uint8_t> content);

bytes to_bytes(std::string_view text);
bytes to_bytes(const std::vector<uint32_t>& words);
bytes to_bytes(std::initializer_list<uint32_t> words);
uint32_t word_at(std::span<const uint8_t> data, size_t offset);
std::string hex(uint64_t value);
