// Boots a machine that has every feature with arbitrary load options. The first byte of the input
// chooses the machine, and whether the rest is the raw options or a shorthand for them.
#include "tests/uefi/fake/full_machine.h"

#include <span>

namespace {

/// A byte below 0x80 is that character. The others stand for what chance would hardly spell.
std::u16string expand(std::span<const uint8_t> shorthand) {
    static const std::u16string words[] = {
        u" dtb=",
        u" initrd=",
        u"tree",
        u"dir/b",
        u"empty",
        u"Disk(1)/",
        u" video=efifb:",
        u"mode=",
        u"1024x768",
        u"800x600-",
        u"rgb",
        u"bgr",
        u"auto",
        u"list",
        u" efi=",
        u"novamap",
        u"debug",
        u"disable_early_pci_dma",
        u"no_",
        u"nochunk",
        u" quiet",
        u" noinitrd",
        u" nokaslr",
        u" -- ",
        u"0x",
        u"\xa0",
        u"\x20ac",
        u"\xd83d",
        u"\xde00",
        std::u16string(250, 'n'),
        std::u16string(338, u'\x20ac'),
    };
    std::u16string text;
    for (const uint8_t byte : shorthand) {
        text += byte < 0x80 ? std::u16string{byte} : words[byte % std::size(words)];
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto chosen = [&](int bit) { return (data[0] >> bit & 1) != 0; };
    fake::full_machine machine({chosen(0), chosen(1), chosen(2)});
    if (chosen(3)) {
        machine.set_raw_load_options(data + 1, size - 1);
    } else {
        machine.set_load_options(expand({data + 1, size - 1}));
    }

    const std::string fault = machine.audit(machine.boot());
    fake::require(fault.empty(), fault.c_str());
    return 0;
}
