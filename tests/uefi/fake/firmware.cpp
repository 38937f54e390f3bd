/*
 * Runs stub code against one machine object that plays both firmware and processor. Tests first
 * set up load options, tables and hooks; boot() or run() then executes the code, and enter() logs
 * a service call and lets the hooks choose its result. Control comes back as an ordinary status,
 * or by a jump from the hand-over or the halt. The processor and hand-over functions at the end
 * find their machine through one global pointer, so the machine constructed last is the one in
 * use.
 */
#include "tests/uefi/fake/firmware.h"

#include "include/entry_points.h"
#include "include/handover.h"
#include "uefi/boot/entry.h"
#include "uefi/boot/registers.h"
#include "uefi/features/video_option.h"
#include "uefi/support/console.h"
#include "uefi/support/files.h"
#include "uefi/support/options.h"

#include <algorithm>
#include <csetjmp>

namespace fake {
namespace {

machine* current_machine;

// The stub's two ways out are jumps, not exceptions: on the target no destructor runs either.
jmp_buf way_out;
// longjmp() carries just an int, so the full outcome travels through this global.
outcome last_outcome;

// May be called only while run() is on the stack, because way_out refers to that frame.
[[noreturn]] void leave_stub(const outcome& how) {
    last_outcome = how;
    longjmp(way_out, 1);
}

bool is_runtime(service which) {
    return which == service::get_variable || which == service::set_variable ||
           which == service::set_virtual_address_map;
}

} // namespace

machine& current() {
    return *current_machine;
}

machine::machine() {
    current_machine = this;
    system.header.signature = efi::system_table::signature;
    connect_services(system);
    // A handle only has to be a distinct address that is not null, so the field's own address
    // serves.
    image.device = reinterpret_cast<efi::handle>(&image.device);
    add_protocol(image_handle, &image);

    // Lets run() execute single parts of the stub without its entry point; boot() clears the
    // pointer again.
    saved_system_table = &system;
    console_log_level = default_log_level;
    boot_option_flags = {};
    framebuffer_request = {};
    device_path_from_text_interface = nullptr;
}

// The size is in bytes and includes no terminator: u"ab" gives 4.
void machine::set_load_options(std::u16string_view text) {
    set_raw_load_options(text.data(), text.size() * sizeof(char16_t));
}

void machine::set_raw_load_options(const void* bytes, size_t size) {
    const auto* const first = static_cast<const uint8_t*>(bytes);
    load_options_ = std::vector(first, first + size); // With not a byte to spare.
    image.load_options = reinterpret_cast<const char16_t*>(load_options_.data());
    image.load_options_size = static_cast<uint32_t>(size);
}

void machine::set_table(const efi::guid& id, void* table) {
    std::erase_if(tables, [&](const efi::configuration_table& each) { return each.id == id; });
    if (table != nullptr) {
        tables.push_back({id, table});
    }
    // This may move the array, so it has to come before data() is taken.
    tables.shrink_to_fit();
    system.tables = tables.data();
    system.table_count = static_cast<uint32_t>(tables.size());
}

// The count starts at registration, and each hook keeps its own. every_call is 0, which the
// incremented counter does not match, hence the second test.
void machine::before(service which, size_t nth, const std::function<void()>& action) {
    hooks_.emplace_back([=, seen = size_t{0}](service called) mutable {
        if (called == which && (++seen == nth || nth == every_call)) {
            action();
        }
        return status::success;
    });
}

void machine::fail(service which, status result, size_t nth) {
    hooks_.emplace_back([=, seen = size_t{0}](service called) mutable {
        return called == which && (++seen == nth || nth == every_call) ? result : status::success;
    });
}

void machine::fail_call(size_t index, status result) {
    hooks_.emplace_back([this, index, result](service /*called*/) {
        // enter() logs the call before it asks the hooks, so during the call at index 0 the size
        // is already 1.
        return calls.size() == index + 1 ? result : status::success;
    });
}

status machine::enter(service which) {
    require(!exited || is_runtime(which), "no boot service is called after the exit");
    calls.push_back(which);
    if (which != service::exit_boot_services) {
        ++map_key;
    }
    status result = status::success;
    // Every hook runs even after one has failed, so that counters advance and actions happen.
    // Success is zero and gives way to an error.
    for (auto& hook : hooks_) {
        result = std::max(result, hook(which));
    }
    return result;
}

outcome machine::boot() {
    saved_system_table = nullptr;
    return run([this] { return uefi_image_entry(image_handle, &system); });
}

outcome machine::run(const std::function<status()>& code) {
    // setjmp() gives 0 at first and 1 when leave_stub() jumps back. There is one way_out, so runs
    // must not nest.
    if (setjmp(way_out) != 0) {
        return last_outcome;
    }
    const status result = code();
    require(!exited, "nothing returns to the firmware after the exit");
    return {outcome::returned, result, 0, nullptr, 0};
}

std::string machine::take_console() {
    std::string text;
    // The exchange empties the list, so the next call sees only newer text.
    for (const std::u16string& piece : std::exchange(console_pieces, {})) {
        for (const char16_t unit : piece) {
            if (unit != '\r') {
                text += unit < 0x80 ? static_cast<char>(unit) : '?';
            }
        }
    }
    return text;
}

size_t machine::count(service which) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), which));
}

void* machine::find_table(const efi::guid& id) const {
    for (const efi::configuration_table& each : tables) {
        if (each.id == id) {
            return each.table;
        }
    }
    return nullptr;
}

const pool_allocator::block& machine::table_block(const efi::guid& id) const {
    // Throws for a missing table too: find_table() then gives null, which is never a key in held.
    return pool.held.at(find_table(id));
}

machine::holdings machine::unpublished() const {
    holdings held = {pool.held.size(), 0, open_files + (timer ? 1 : 0)};
    for (const efi::configuration_table& each : tables) {
        // Subtracts 1 for a table that lies in the pool and 0 for one that lies elsewhere.
        held.pool_blocks -= pool.held.count(each.table);
    }
    const auto* const ramdisk = table<const initrd_record>(initrd_table);
    for (const auto& [start, size] : pages.held()) {
        if (ramdisk == nullptr || start != ramdisk->base) {
            held.page_bytes += size;
        }
    }
    return held;
}

} // namespace fake

// What the stub expects of the processor and of boot/.

uint32_t read_cpsr() {
    return fake::current().cpu.cpsr;
}

uint32_t read_sctlr() {
    return fake::current().cpu.sctlr;
}

uint32_t read_hsctlr() {
    fake::require((read_cpsr() & PSR_MODE_MASK) == PSR_MODE_HYP, "only HYP mode reads HSCTLR");
    return fake::current().cpu.hsctlr;
}

uint32_t read_id_mmfr0() {
    return fake::current().cpu.id_mmfr0;
}

void uefi_handoff_entry(uint32_t destination, const void* tree, uint32_t tree_size) {
    fake::require(fake::current().exited, "boot services end before the hand-over");
    fake::leave_stub(
        {fake::outcome::entered_kernel, status::success, destination, tree, tree_size});
}

void on_division_by_zero() {
    // The result is success here as well, so callers must look at `end` first.
    fake::leave_stub({fake::outcome::halted, status::success, 0, nullptr, 0});
}
