/*
 * Builds boot images by running the Python tools and loads what they produce. pack_kernel and
 * link_payload store their input in a temporary file and differ only in the command they give
 * make_image, which runs it and collects the image and the ELF's symbols.
 */
#include "tests/support/image.h"

#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

command_line tool(const std::string& name) {
    // -B keeps Python from leaving bytecode files beside the tools.
    return {"python3", "-B", SOURCE_FOLDER "/tools/" + name, "--build", TARGET_BUILD};
}

boot_image make_image(const command_line& command) {
    boot_image image{.path = temporary_path("orvex.img"), .content = {}, .symbols = {}};
    const std::string elf = temporary_path("orvex.elf");
    run_program(command + command_line{"--image", image.path, "--elf", elf});
    image.content = read_file(image.path);

    std::istringstream listing(run_program({"arm-none-eabi-nm", "--defined-only", elf}));
    // Each line must have three columns. An undefined symbol has no address and would shift all
    // that follow, so nm is told to omit them.
    for (std::string address, type, name; listing >> address >> type >> name;) {
        image.symbols[name] = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    }
    return image;
}

} // namespace

uint32_t boot_image::operator[](const std::string& symbol) const {
    // An unknown name throws instead of passing for address 0.
    const auto found = symbols.find(symbol);
    if (found == symbols.end()) {
        throw std::runtime_error("the image has no symbol " + symbol);
    }
    return found->second;
}

std::filesystem::path target_file(std::string_view name) {
    return std::filesystem::path(TARGET_BUILD) / name;
}

command_line pack_command() {
    return tool("pack.py");
}

boot_image pack_kernel(const bytes& kernel, uint32_t bss_size) {
    return make_image(pack_command() + command_line{"--kernel", write_temporary("kernel", kernel),
                                                    "--bss", std::to_string(bss_size)});
}

boot_image link_payload(const bytes& payload) {
    return make_image(tool("link_image.py") +
                      command_line{"--payload", write_temporary("payload", payload)});
}

bytes demo_kernel() {
    return read_file(target_file("demo/kernel.bin"));
}

bytes demo_kernel(size_t size) {
    bytes kernel = demo_kernel();

    // Mostly repeats from far and near, so that big kernels pack quickly, and a few fresh bytes.
    std::minstd_rand random;
    // The generator's default seed makes equal sizes give equal kernels. Copying may run past the
    // old end, since each push_back adds a byte before the next is read.
    while (kernel.size() < size) {
        const size_t from = random() % kernel.size();
        for (size_t i = 0, length = random() % 512; i < length; ++i) {
            kernel.push_back(kernel[from + i]);
        }
        kernel.push_back(static_cast<uint8_t>(random()));
    }
    // Trims the overshoot, or shortens the kernel if size is below its own.
    kernel.resize(size);
    const auto size_word = static_cast<uint32_t>(size);
    // The kernel's second word holds its size, so size must be at least 8.
    std::memcpy(&kernel[4], &size_word, sizeof size_word);
    return kernel;
}
