// Streams of every shape, and damage of every kind, for the tests and the fuzzer alike.
#pragma once

#include "tests/xz/container.h"

#include <random>

/// Decisions, taken from a script and then by chance. A fuzzer's script so makes a whole stream
/// however short it is, and a small change to it makes a small change to the stream.
class choices {
public:
    explicit choices(uint32_t seed, std::span<const uint8_t> script = {})
        : chance_(seed), script_(script) {}

    uint8_t byte();
    uint32_t below(size_t limit);
    bool one_in(size_t count) { return below(count) == count - 1; }

    /// Below `limit`, with every order of magnitude about as likely.
    uint32_t any_size_below(size_t limit);

private:
    std::mt19937 chance_;
    std::span<const uint8_t> script_;
};

test_stream generate_sound_stream(choices& choose);

/// Most of the damage is hidden from the CRCs, so that some of these streams are sound after all.
test_stream generate_damaged_stream(choices& choose);
