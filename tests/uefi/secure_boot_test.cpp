#include "uefi/features/secure_boot.h"

#include "tests/uefi/fixture.h"

namespace {

fake::variable global(const char16_t* name, char value) {
    return {name, efi::global_variable, {value}};
}

fake::variable owner_state(char value, uint32_t attributes) {
    return {u"MokSBStateRT", machine_owner_variable, {value}, attributes};
}

TEST(secure_boot, follows_three_variables) {
    using enum secure_boot_state;
    const fake::variable on = global(u"SecureBoot", 1);
    const std::pair<std::vector<fake::variable>, secure_boot_state> cases[] = {
        {{}, disabled},
        {{global(u"SecureBoot", 0)}, disabled},
        {{{u"SecureBoot", efi::global_variable, {0, 0}}}, unknown},
        {{global(u"SecureBoot", 2)}, enabled},
        {{on, global(u"SetupMode", 1)}, disabled},
        {{on, global(u"SetupMode", 2)}, enabled},
        {{on, global(u"SetupMode", 0), owner_state(1, 0x6)}, disabled},
        {{on, owner_state(1, 0x7)}, enabled},
        {{on, owner_state(2, 0x6)}, enabled},
    };
    const std::map<secure_boot_state, std::string> messages = {
        {disabled, ""},
        {unknown, line("ERROR: Could not determine UEFI Secure Boot status.")},
        {enabled, line("UEFI Secure Boot is enabled.")},
    };
    for (const auto& [variables, state] : cases) {
        tidy_machine machine;
        machine.variables = variables;
        EXPECT_EQ(query_secure_boot_state(), state);
        EXPECT_EQ(machine.take_console(), messages.at(state));
    }
}

} // namespace
