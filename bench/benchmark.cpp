// Prints what the boot costs beside liblzma, as a Markdown table, and fails if it misses a limit.
#include "bench/measure.h"
#include "include/layout.h"
#include "tests/support/image.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>

namespace {

// Compared with >, so a boot that takes exactly 0.85 of liblzma's instructions still passes.
constexpr double arm_code_ratio_limit = 0.85;
constexpr size_t ahead_of_payload_limit = 48 * 1024;
constexpr size_t hot_loop_limit = 8 * 1024;

struct workload {
    const char* name;
    bytes body;
    double ratio_limit;
    bool is_uniform; ///< Any part of it is as hard as the whole.
    measurement cost = {};
};

struct row {
    const char* title;
    const char* format;
    double (*value)(const measurement&);
};

// Taking the member as a template argument turns each field into a function of its own, whose
// address fits row::value. The cast matters for the size_t fields, as the table's formats print a
// double.
template <auto Member>
double plain(const measurement& cost) {
    return static_cast<double>(cost.*Member);
}

template <auto Member>
double share(const measurement& cost) {
    // The .* binds tighter than *, so with a boot of 20 instructions a byte and 3 of them for
    // CRC-32 this gives 15.
    return 100 * cost.*Member / cost.boot;
}

double other_share(const measurement& cost) {
    // What the three timed stages leave over: with a boot of 20 and stages of 12, 2 and 3 it is 15
    // percent. The stages are timed in another run than the boot, so this is a difference between
    // runs and not a measurement.
    return 100 * (1 - (cost.lzma + cost.converter + cost.crc) / cost.boot);
}

double ratio(const measurement& cost) {
    return cost.boot / cost.liblzma;
}

// All three formats take one double and fill 13 characters, as do the column heads and the rule
// under them. A change of width has to be made in all of these.
constexpr const char* whole = " %10.0f |";
constexpr const char* fraction = " %10.2f |";
constexpr const char* percent = " %9.1f%% |";

constexpr row rows[] = {
    {"unpacked bytes", whole, plain<&measurement::unpacked_size>},
    {"packed bytes", whole, plain<&measurement::packed_size>},
    {"instructions a byte, whole boot", fraction, plain<&measurement::boot>},
    {"instructions a byte, liblzma", fraction, plain<&measurement::liblzma>},
    {"ratio", fraction, ratio},
    {"share of LZMA and stored chunks", percent, share<&measurement::lzma>},
    {"share of the branch converter", percent, share<&measurement::converter>},
    {"share of CRC-32", percent, share<&measurement::crc>},
    {"share of everything else", percent, other_share},
    {"bytes ahead of the payload", whole, plain<&measurement::ahead_of_payload>},
    {"bytes in the hot loop", whole, plain<&measurement::hot_loop>},
    {"deepest stack, bytes", whole, plain<&measurement::stack>},
    {"arena written, bytes", whole, plain<&measurement::arena>},
};

void print_table(std::span<const workload> workloads) {
    std::printf("| %-31s |", "");
    for (const workload& load : workloads) {
        std::printf(" %10s |", load.name);
    }
    std::printf("\n|---------------------------------|");
    for (size_t column = 0; column < workloads.size(); ++column) {
        std::printf("-----------:|");
    }
    for (const auto& [title, format, value] : rows) {
        std::printf("\n| %-31s |", title);
        for (const workload& load : workloads) {
            std::printf(format, value(load.cost));
        }
    }
    std::printf("\n");
}

// Boots the first quarter of the body as a kernel of its own and compares costs per byte. Fixed
// costs weigh less on the larger kernel, so a higher figure there means work that grows faster
// than the size.
bool costs_more_with_size(const workload& load) {
    const bytes quarter(load.body.data(), load.body.data() + load.body.size() / 4);
    return load.cost.boot > measure(quarter).boot;
}

bool meets_limits(const workload& load) {
    const measurement& cost = load.cost;
    // All conditions are worked out before the first is looked at, so one run names every miss.
    // The && keeps the extra quarter-size runs to uniform loads. Stack and arena fail at equality
    // too, since a space touched to its last byte can't show whether more was needed.
    const std::pair<bool, const char*> misses[] = {
        {ratio(cost) > load.ratio_limit, "too slow beside liblzma"},
        {load.is_uniform && costs_more_with_size(load), "a byte costs more in a larger kernel"},
        {cost.ahead_of_payload > ahead_of_payload_limit, "too much ahead of the payload"},
        {cost.hot_loop > hot_loop_limit, "the hot loop is too large"},
        {cost.stack >= STACK_SIZE, "the stack is used up"},
        {cost.arena >= SCRATCH_ARENA_SIZE, "the arena is used up"},
    };
    bool met = true;
    for (const auto& [missed, complaint] : misses) {
        if (missed) {
            std::printf("error: %s: %s\n", load.name, complaint);
            met = false;
        }
    }
    return met;
}

bytes random_bytes(size_t size) {
    bytes data(size);
    // The engine has its default seed, so each run packs the same bytes. Its result type is
    // uint16_t because the standard allows no 8-bit type there; the values still stay below 256.
    std::ranges::generate(data, std::independent_bits_engine<std::mt19937, 8, uint16_t>());
    return data;
}

} // namespace

int main() try {
    constexpr size_t uniform_size = 4 << 20;
    workload workloads[] = {
        {"u-boot.bin", read_file("/usr/lib/u-boot/qemu_arm/u-boot.bin"), arm_code_ratio_limit,
         false},
        {"libraries", read_file(target_file("bench/toolchain_code.bin")), arm_code_ratio_limit,
         false},
        {"zeros", bytes(uniform_size), 1, true},
        {"random", random_bytes(uniform_size), 1, true},
    };
    for (workload& load : workloads) {
        load.cost = measure(load.body);
    }
    print_table(workloads);
    // meets_limits serves as the projection, so it is called for each workload and prints its
    // complaints even after an earlier one has failed.
    return std::ranges::count(workloads, false, meets_limits) == 0 ? 0 : 1;
} catch (const std::exception& error) {
    std::fprintf(stderr, "error: %s\n", error.what());
    return 1;
}
