#include "tests/xz/chunk_writer.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint32_t first_state_after_match = 7;

} // namespace

void range_encoder::bit(uint16_t& probability, bool value) {
    const uint32_t bound = (range_ >> 11) * probability;
    if (value) {
        advance(bound, range_ - bound);
        probability -= probability / 32;
    } else {
        advance(0, bound);
        probability += (2048 - probability) / 32;
    }
}

void range_encoder::even_bit(bool value) {
    advance(value ? range_ / 2 : 0, range_ / 2);
}

void range_encoder::advance(uint32_t skipped, uint32_t range) {
    auto digit = low_.rbegin();
    for (uint64_t carry = skipped; carry != 0; carry >>= 8) {
        carry += *digit;
        *digit++ = static_cast<uint8_t>(carry);
    }
    range_ = range;
    if (range_ < 1 << 24) {
        range_ <<= 8;
        low_.push_back(0);
    }
}

bytes range_encoder::finish() {
    bytes result = low_;
    *this = {};
    return result;
}

chunk_writer& chunk_writer::store(chunk_kind kind, const bytes& data) {
    if (kind == stored_with_new_dictionary) {
        dictionary_.clear();
    }
    chunks_.push_back(kind);
    append_size(data.size());
    append(chunks_, data);
    append(dictionary_, data);
    return *this;
}

chunk_writer& chunk_writer::begin(chunk_kind kind, lzma_properties properties) {
    if (kind >= packed_with_new_dictionary) {
        dictionary_.clear();
    }
    if (kind >= packed_with_properties) {
        properties_ = properties;
    }
    if (kind >= packed_with_reset) {
        state_ = 0;
        distances_.fill(1);
        tables_ = {};
    }
    kind_ = kind;
    chunk_start_ = position();
    return *this;
}

chunk_writer& chunk_writer::end() {
    const bytes data = coder_.finish();
    const size_t size = position() - chunk_start_;
    chunks_.push_back(static_cast<uint8_t>(kind_ + ((size - 1) >> 16)));
    append_size(size);
    append_size(data.size());
    if (kind_ >= packed_with_properties) {
        chunks_.push_back(
            static_cast<uint8_t>((properties_.pb * 5 + properties_.lp) * 9 + properties_.lc));
    }
    append(chunks_, data);
    return *this;
}

bytes chunk_writer::finish() const {
    bytes result = chunks_;
    result.push_back(0);
    return result;
}

chunk_writer& chunk_writer::literal(uint8_t value) {
    kind_of_packet("0");
    const size_t previous = dictionary_.empty() ? 0 : dictionary_.back();
    const size_t context = (position() % (1U << properties_.lp) << properties_.lc) +
                           (previous >> (8 - properties_.lc));
    const uint32_t expected = byte_at_latest_distance();
    bool matching = state_ >= first_state_after_match;
    for (uint32_t place = 8; place-- != 0;) {
        const uint32_t one = value >> place & 1;
        const uint32_t expected_one = expected >> place & 1;
        const size_t tree = 3 * context + (matching ? 1 + expected_one : 0);
        bit(literals, tree * 0x100 + ((0x100U + value) >> (place + 1)), one != 0);
        matching = matching && one == expected_one;
    }
    dictionary_.push_back(value);
    state_ = std::array<uint32_t, 12>{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5}[state_];
    return *this;
}

chunk_writer& chunk_writer::match(uint64_t distance, uint32_t length) {
    kind_of_packet("10");
    write_length(match_lengths, length);
    write_distance(static_cast<uint32_t>(distance - 1), length);
    distances_ = {distance, distances_[0], distances_[1], distances_[2]};
    copy(length, 7, 10);
    return *this;
}

chunk_writer& chunk_writer::repeat(uint32_t age, uint32_t length) {
    kind_of_packet(std::array{"1101", "1110", "11110", "11111"}[age]);
    write_length(repeat_lengths, length);
    std::rotate(distances_.begin(), distances_.begin() + age, distances_.begin() + age + 1);
    copy(length, 8, 11);
    return *this;
}

chunk_writer& chunk_writer::repeat_byte() {
    kind_of_packet("1100");
    copy(1, 9, 11);
    return *this;
}

uint8_t chunk_writer::byte_at_latest_distance() const {
    return distances_[0] <= position() ? dictionary_[position() - distances_[0]] : 0;
}

void chunk_writer::bit(table which, size_t index, bool value) {
    std::vector<uint16_t>& probabilities = tables_[which];
    if (index >= probabilities.size()) {
        probabilities.resize(index + 1, 1024);
    }
    coder_.bit(probabilities[index], value);
}

void chunk_writer::top_down(table which, size_t tree, uint32_t bits, uint32_t value) {
    for (uint32_t place = bits; place-- != 0;) {
        bit(which, tree + (((1U << bits) + value) >> (place + 1)), (value >> place & 1) != 0);
    }
}

void chunk_writer::bottom_up(table which, size_t tree, uint32_t bits, uint32_t value) {
    uint32_t reversed = 0;
    for (uint32_t place = 0; place < bits; ++place) {
        reversed = 2 * reversed + (value >> place & 1);
    }
    top_down(which, tree, bits, reversed);
}

/// Each bit of the path depends on the state, and the bits after "" and "110" on the phase too.
void chunk_writer::kind_of_packet(std::string_view path) {
    for (size_t depth = 0; depth < path.size(); ++depth) {
        const bool asks_for_length = path.substr(0, depth) == "110";
        const size_t question = asks_for_length ? 5 : depth;
        const size_t context = depth == 0 || asks_for_length ? phase() : 0;
        bit(packet_kinds, (question * 12 + state_) * 16 + context, path[depth] == '1');
    }
}

void chunk_writer::write_length(table which, uint32_t length) {
    bit(which, 0, length >= 10);
    if (length < 10) {
        top_down(which, 8 + 8 * phase(), 3, length - 2);
        return;
    }
    bit(which, 1, length >= 18);
    if (length < 18) {
        top_down(which, 0x100 + 8 * phase(), 3, length - 10);
    } else {
        top_down(which, 0x200, 8, length - 18);
    }
}

void chunk_writer::write_distance(uint32_t distance, uint32_t length) {
    const uint32_t bits = distance < 4 ? 0 : static_cast<uint32_t>(std::bit_width(distance)) - 2;
    const uint32_t slot = 2 * bits + (distance >> bits);
    top_down(slots, 64 * std::min(length - 2, 3U), 6, slot);
    if (slot < 14) {
        bottom_up(slot_bits, 32 * slot, bits, distance);
        return;
    }
    for (uint32_t place = bits; place-- != 4;) {
        coder_.even_bit((distance >> place & 1) != 0);
    }
    bottom_up(slot_bits, 0, 4, distance);
}

void chunk_writer::copy(uint32_t length, uint32_t state_after_literal, uint32_t state_after_match) {
    while (length-- != 0) {
        dictionary_.push_back(byte_at_latest_distance());
    }
    state_ = state_ < first_state_after_match ? state_after_literal : state_after_match;
}

void chunk_writer::append_size(size_t size) {
    chunks_.push_back(static_cast<uint8_t>((size - 1) >> 8));
    chunks_.push_back(static_cast<uint8_t>(size - 1));
}
