// What the stub's tests share.
#pragma once

#include "include/handover.h"
#include "tests/uefi/fake/firmware.h"

#include <gmock/gmock.h>

using fake::service;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

/// A machine on which nothing may be left allocated but the installed tables.
struct tidy_machine : fake::machine {
    ~tidy_machine() {
        const holdings held = unpublished();
        EXPECT_EQ(held.pool_blocks, 0);
        EXPECT_EQ(held.page_bytes, 0);
        EXPECT_EQ(held.files_and_events, 0);
    }
};

/// A levelled message as the console shows it.
inline std::string line(const std::string& text) {
    return "EFI stub: " + text + "\n";
}

inline std::string text_of(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

inline std::string word(size_t value) {
    return fake::bytes_of(static_cast<uint32_t>(value));
}
