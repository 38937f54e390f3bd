// A machine that has every feature, and what must hold however a boot on it ends.
#pragma once

#include "tests/uefi/fake/devices.h"
#include "tests/uefi/fake/storage.h"

namespace fake {

/// What differs between the machines: each choice hides the other side of it from the stub.
struct equipment {
    bool ramdisk_loader;
    bool confidential;
    bool secure_boot;
};

/// Both of its volumes hold the files "tree", "a", "dir\b" and "empty".
struct full_machine : machine {
    explicit full_machine(const equipment& has);

    /// What is wrong with the state that a boot has left, or nothing.
    std::string audit(const outcome& boot) const;

    volume own_volume;
    volume other_volume{'1'};
    path_converter converter;
    std::optional<ramdisk_loader> loader;
    display screen;
    generator entropy;
    measurer tpm;
    pci_function bridge{0, 0x0604};
    pci_function network{1, 0x0200};
};

} // namespace fake
