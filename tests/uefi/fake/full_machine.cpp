/*
 * Equips a machine with devices, files, logs and variables, and judges the state that a boot
 * leaves. The audit depends on how the boot ended: a return must be a failure that leaves nothing
 * behind, a hand-over must leave a usable tree and exactly the allocations that the kernel needs,
 * and a halt is always wrong. Each check yields a text, and an empty one means that all is well.
 */
#include "tests/uefi/fake/full_machine.h"

#include "include/handover.h"
#include "include/layout.h"
#include "tests/uefi/fake/trees.h"
#include "uefi/support/options.h"

#include <libfdt.h>

namespace fake {
namespace {

std::string audit_failure(const machine& firmware, const outcome& boot) {
    if (!failed(boot.result)) {
        return "success is returned to the firmware";
    }
    // Needs its own check, since unpublished() does not count installed tables.
    if (firmware.table(framebuffer_table) != nullptr) {
        return "the frame-buffer table stays";
    }
    return firmware.unpublished() == machine::holdings{} ? "" : "something leaks";
}

std::string audit_hand_over(const machine& firmware, const outcome& boot) {
    const auto* const map = firmware.table<const memory_map_snapshot>(boot_memory_map_table);
    // The header comes first, because the property lookups need a valid tree.
    if (fdt_check_header(boot.tree) != 0 || map == nullptr ||
        number_property(boot.tree, "/chosen", map_start_property, 8) !=
            address_of(map->descriptors)) {
        return "the tree does not lead to the memory map";
    }
    // Compares bytes: 10 regions with descriptors of 56 bytes make 560. An allocation that splits
    // a region after the snapshot shows up here.
    if (map->map_size != firmware.pages.map.size() * firmware.descriptor_size) {
        return "the memory map is not the final one";
    }
    if (text_property(boot.tree, "/chosen", "bootargs").value_or("").size() > 1023) {
        return "the command line is too long";
    }

    // There stay: the command line and the runtime map; the kernel's memory, its tree and the
    // "dtb=" files, which lie in one piece.
    const bool from_file = text_property(boot.tree, "/", "model") == "file";
    const auto held = firmware.pages.held();
    // The kernel starts at KERNEL_OFFSET and its reservation at RESERVATION_OFFSET from the same
    // base. The lookup succeeds only if a held region begins exactly there.
    const auto reservation = held.find(boot.destination - KERNEL_OFFSET + RESERVATION_OFFSET);
    if (reservation == held.end() || reservation->second != RESERVATION_SIZE ||
        !held.contains(address_of(boot.tree))) {
        return "the kernel's memory or its tree is not allocated";
    }
    // The reservation and the tree make 2; a tree from a file and a RAM disk add 1 each, so both
    // together make 4.
    const size_t page_blocks = 2U + from_file + (firmware.table(initrd_table) != nullptr);
    const machine::holdings rest = firmware.unpublished();
    // With novamap there is no runtime map, which leaves the command line as the one pool block.
    if (held.size() != page_blocks || rest.files_and_events != 0 ||
        rest.pool_blocks != (boot_option_flags.novamap ? 1 : 2)) {
        return "something leaks";
    }
    return "";
}

} // namespace

// The base class is constructed before the members, so the devices find this machine as the
// current one. The second screen mode has the size of the third but no linear frame buffer.
full_machine::full_machine(const equipment& has)
    : screen({mode(640, 480), mode(1024, 768, efi::pixel_format::blt_only), mode(1024, 768),
              mode(800, 600, efi::pixel_format::bit_mask, {0xf800, 0x07e0, 0x001f, 0})}),
      tpm(has.confidential ? efi::cc_measurement_protocol::id : efi::tcg2_protocol::id) {
    own_volume.files = other_volume.files = {{u"tree", {make_tree("file")}},
                                             {u"a", {std::string(4000, 'a')}},
                                             {u"dir\\b", {std::string(200, 'b')}},
                                             {u"empty", {}}};
    if (has.ramdisk_loader) {
        loader.emplace(std::string(5000, 'r'));
    }
    set_firmware_tree(make_tree("firmware"));
    screen.become_console();
    key_pressed = true;

    tpm.set_log(efi::log_format::crypto_agile, {spec_id_event(), agile_event("event")});
    tpm.set_log(efi::log_format::tcg_1_2, {event_1_2(1, "event")});
    set_final_events(has.confidential ? efi::cc_final_events_table : efi::tcg2_final_events_table,
                     {agile_event("final")});

    // A 32-bit length of 4 and then the four bytes of the seed, 8 bytes in all.
    const std::string earlier_seed = bytes_of<uint32_t>(4) + "seed";
    set_table(random_seed_table, pool.copy(earlier_seed.data(), earlier_seed.size()));
    // The inner braces make a string of one byte, even when that byte is zero.
    variables = {{u"RandomSeed", random_seed_table, "stored"},
                 {u"SecureBoot", efi::global_variable, {has.secure_boot ? '\1' : '\0'}}};
}

std::string full_machine::audit(const outcome& boot) const {
    switch (boot.end) {
    case outcome::returned:
        return audit_failure(*this, boot);
    case outcome::entered_kernel:
        return audit_hand_over(*this, boot);
    default:
        return "the stub halts";
    }
}

} // namespace fake
