// Runs a boot image on any processor of processors.h. Unicorn executes the ordinary instructions,
// while the processor modes and CP15 are modelled here. On anything that a real core would not
// forgive, run() throws.
#pragma once

#include "tests/support/coprocessor.h"
#include "tests/support/image.h"

#include <array>
#include <exception>
#include <unicorn/unicorn.h>
#include <unordered_set>

class machine {
public:
    enum class ending {
        arrived, ///< At the address that run() was waiting for.
        halted,  ///< In a branch to itself.
    };

    /// All of the 4 GiB is RAM.
    machine(const processor& cpu, const boot_image& image, uint32_t load_address);
    machine(const machine&) = delete;
    machine& operator=(const machine&) = delete;
    ~machine();

    ending run(uint32_t from, uint32_t until);

    /// Calls a routine of the image; throws unless it returns. The result is r0.
    uint32_t call(const std::string& symbol, std::initializer_list<uint32_t> arguments = {});

    uint32_t reg(uint32_t number) const;
    void set_reg(uint32_t number, uint32_t value);
    void set_mode(uint32_t mode_and_masks);
    uint32_t mode_and_masks() const { return status_; }

    std::span<uint8_t> memory(uint32_t address, size_t size) const {
        return {ram_ + address, size};
    }
    uint32_t word(uint32_t address) const { return word_at(memory(address, 4), 0); }
    void put(uint32_t address, const bytes& content) const;

    /// Where a symbol is now; that changes when the image moves.
    uint32_t address_of(const std::string& symbol) const { return base + image_[symbol]; }

    uint32_t base;
    coprocessor cp;
    std::string printed;                  ///< All that went to the character output.
    std::unordered_set<uint32_t> written; ///< Words, by address.
    uint32_t deepest_stack = 0;

private:
    struct banked_registers {
        uint32_t sp = 0;
        uint32_t lr = 0;
    };
    struct pending_return {
        uint32_t address;
        uint32_t status;
        std::map<uint32_t, uint32_t> kept; ///< Registers, by number.
    };

    static void on_instruction(uc_engine*, uint64_t address, uint32_t size, void* self);
    static void on_access(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t value,
                          void* self);
    void guarded(const std::function<void()>& action);

    void step();
    void access(bool is_write, uint32_t address, uint32_t size);
    void follow_move();
    void watch_contracts();
    bool emulate(uint32_t instruction);
    void emulate_cp15(uint32_t instruction);
    void move_to_status(uint32_t instruction);
    void enter_hyp_mode();
    bool passes_condition(uint32_t instruction) const;
    uint32_t flags() const;
    uint32_t mode() const;
    void stop(ending how);

    const processor& cpu_;
    const boot_image& image_;
    uc_engine* engine_ = nullptr;
    uint8_t* ram_;

    uint32_t status_; ///< The CPSR but for its flags, which Unicorn keeps.
    std::map<uint32_t, uint32_t> saved_status_;
    std::map<uint32_t, banked_registers> banks_;
    std::array<uint32_t, 5> other_fiq_bank_{}; ///< The r8 to r12 that this mode does not see.
    uint32_t elr_hyp_ = 0;

    std::map<uint32_t, std::vector<uint32_t>> kept_by_routine_;
    std::optional<pending_return> pending_return_;
    uint32_t print_character_;
    uint32_t pc_ = 0;
    uint32_t next_pc_ = 0;
    uint32_t until_ = 0;
    uint64_t steps_ = 0;
    bool has_moved_ = false;
    std::optional<ending> ending_;
    std::exception_ptr fault_;
};
