// The fake firmware's other devices. Each joins the current machine as it is constructed.
#pragma once

#include "include/efi/tcg.h"
#include "tests/uefi/fake/firmware.h"

namespace fake {

efi::graphics_mode_info mode(uint32_t width, uint32_t height,
                             efi::pixel_format format = efi::pixel_format::bgr,
                             efi::pixel_masks masks = {});

struct display : efi::graphics_output_protocol {
    explicit display(std::vector<efi::graphics_mode_info> all_modes, uint32_t first = 0);
    void become_console();

    std::vector<efi::graphics_mode_info> modes;
    efi::graphics_mode state = {};
};

/// Its raw algorithm gives the letter R, and its default one the letter D.
struct generator : efi::rng_protocol {
    generator();

    bool has_raw = true;
};

/// A TPM, or the registers of confidential computing, where PCR n is register n + 100.
struct measurer : efi::cc_measurement_protocol {
    struct measurement {
        std::string data;
        std::string event;
    };
    struct log_bounds {
        uint64_t location;
        uint64_t last_entry;
    };

    explicit measurer(const efi::guid& protocol = efi::tcg2_protocol::id);
    void set_log(efi::log_format format, const std::vector<std::string>& events);

    std::vector<measurement> measurements;
    std::map<efi::log_format, log_bounds> logs;
};

// The events of a log whose digests are SHA-1 and SHA-256.
std::string event_1_2(uint32_t type, const std::string& data);
std::string spec_id_event();
std::string agile_event(const std::string& data, uint32_t type = 13);
/// Installs a final-events table.
void set_final_events(const efi::guid& id, const std::vector<std::string>& events);

struct pci_function : efi::pci_io_protocol {
    pci_function(uint32_t on_bus, uint16_t of_class, uint16_t first_command = 0x0107);
    bool has_drivers();

    uint32_t bus;
    uint16_t device_class;
    uint16_t command;
};

/// The attributes of four pages from `base` on.
struct memory_attributes : efi::memory_attribute_protocol {
    static constexpr uint32_t base = 0x10000;

    explicit memory_attributes(uint64_t initial);

    std::vector<uint64_t> pages;
};

} // namespace fake
