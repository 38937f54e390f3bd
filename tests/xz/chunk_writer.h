// An LZMA2 encoder that is told each packet and each chunk. It can so write what a real encoder
// seldom or never would, wrong packets included. It shares nothing with the decoder.
#pragma once

#include "tests/support/files.h"

#include <array>

/// A chunk's first byte.
enum chunk_kind : uint8_t {
    stored_with_new_dictionary = 0x01,
    stored = 0x02,
    packed = 0x80,
    packed_with_reset = 0xa0,
    packed_with_properties = 0xc0,
    packed_with_new_dictionary = 0xe0,
};

struct lzma_properties {
    uint32_t lc = 3;
    uint32_t lp = 0;
    uint32_t pb = 2;
};

class range_encoder {
public:
    void bit(uint16_t& probability, bool value);
    void even_bit(bool value);
    bytes finish();

private:
    void advance(uint32_t skipped, uint32_t range);

    bytes low_ = bytes(5); ///< One long big-endian number, so that carries need no care.
    uint32_t range_ = UINT32_MAX;
};

class chunk_writer {
public:
    chunk_writer& store(chunk_kind kind, const bytes& data);

    /// Packets go between these two. The properties count only in a kind that carries them.
    chunk_writer& begin(chunk_kind kind, lzma_properties properties = {});
    chunk_writer& end();

    /// A distance of 1 is the byte just written.
    chunk_writer& literal(uint8_t value);
    chunk_writer& match(uint64_t distance, uint32_t length);
    chunk_writer& repeat(uint32_t age, uint32_t length);
    chunk_writer& repeat_byte();

    /// The chunks so far and an end marker.
    [[nodiscard]] bytes finish() const;

    [[nodiscard]] size_t position() const { return dictionary_.size(); }
    [[nodiscard]] uint8_t byte_at_latest_distance() const;

private:
    enum table : uint8_t {
        packet_kinds,
        literals,
        match_lengths,
        repeat_lengths,
        slots,
        slot_bits,
        table_count
    };

    void bit(table which, size_t index, bool value);
    void top_down(table which, size_t tree, uint32_t bits, uint32_t value);
    void bottom_up(table which, size_t tree, uint32_t bits, uint32_t value);
    void kind_of_packet(std::string_view path);
    void write_length(table which, uint32_t length);
    void write_distance(uint32_t distance, uint32_t length);
    void copy(uint32_t length, uint32_t state_after_literal, uint32_t state_after_match);
    void append_size(size_t size);
    [[nodiscard]] size_t phase() const { return position() % (1U << properties_.pb); }

    bytes chunks_;
    bytes dictionary_;
    chunk_kind kind_ = packed;
    size_t chunk_start_ = 0;
    range_encoder coder_;
    lzma_properties properties_;
    uint32_t state_ = 0;
    std::array<uint64_t, 4> distances_{1, 1, 1, 1};
    std::array<std::vector<uint16_t>, table_count> tables_;
};
