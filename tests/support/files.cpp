/*
 * Reads and writes whole files, names temporary ones, and turns words and text into bytes. All
 * temporary paths share one folder, made on first use and removed at normal exit unless keep is
 * set. File access that fails throws, so callers never get partial content.
 */
#include "tests/support/files.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

struct temporary_folder {
    std::string path = fs::temp_directory_path() / "orvex-XXXXXX";
    int names_given = 0;
    bool keep = false;

    temporary_folder() {
        // mkdtemp replaces the X's in path itself, which afterwards holds the real name.
        if (mkdtemp(path.data()) == nullptr) {
            throw std::runtime_error("cannot create " + path);
        }
    }
    ~temporary_folder() {
        if (std::error_code ignored; !keep) {
            // The error_code form does not throw on a failed removal, as a destructor must not.
            fs::remove_all(path, ignored);
        }
    }
};

temporary_folder& the_folder() {
    static temporary_folder folder;
    return folder;
}

} // namespace

bytes read_file(const fs::path& path) {
    // file_size throws for a missing file; a read that comes up short throws below.
    bytes content(fs::file_size(path));
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(content.data()), std::ssize(content))) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return content;
}

fs::path temporary_path(std::string_view name) {
    temporary_folder& folder = the_folder();
    // The counter keeps names apart: asking for "a" twice gives 1-a and 2-a.
    return fs::path(folder.path) / (std::to_string(++folder.names_given) + "-").append(name);
}

void keep_temporary_files() {
    the_folder().keep = true;
}

void write_file(const fs::path& path, std::span<const uint8_t> content) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    // Flushing within the test catches errors that show only when buffered bytes are written.
    if (!file.write(reinterpret_cast<const char*>(content.data()), std::ssize(content)).flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

fs::path write_temporary(std::string_view name, std::span<const uint8_t> content) {
    fs::path path = temporary_path(name);
    write_file(path, content);
    return path;
}

bytes to_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

bytes to_bytes(const std::vector<uint32_t>& words) {
    const auto* first = reinterpret_cast<const uint8_t*>(words.data());
    // Words keep the host's byte order, and word_at reads them back in the same order.
    return {first, first + words.size() * sizeof(uint32_t)};
}

bytes to_bytes(std::initializer_list<uint32_t> words) {
    // The explicit vector picks the other overload; passing words on would recurse for ever.
    return to_bytes(std::vector(words));
}

uint32_t word_at(std::span<const uint8_t> data, size_t offset) {
    uint32_t word = 0;
    // In 8 bytes, offset 4 is the last that works. Offsets need not be aligned, hence memcpy.
    if (offset + sizeof word > data.size()) {
        throw std::out_of_range("no word at offset " + std::to_string(offset));
    }
    std::memcpy(&word, &data[offset], sizeof word);
    return word;
}

std::string hex(uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}
