#include "lib/xz/lzma_state.h"

#include <algorithm>
#include <iterator>

namespace xz {

bool lzma_state::set_properties(uint32_t properties) {
    // The byte is (pb * 5 + lp) * 9 + lc, and the oldest cores cannot divide.
    for (phase_bits = 0; properties >= 5 * 9; properties -= 5 * 9) {
        ++phase_bits;
    }
    for (literal_position_bits = 0; properties >= 9; properties -= 9) {
        ++literal_position_bits;
    }
    previous_byte_bits = properties;
    return phase_bits <= max_phase_bits &&
           previous_byte_bits + literal_position_bits <= max_literal_context_bits;
}

void lzma_state::reset() {
    history = 0;
    std::fill(std::begin(distances), std::end(distances), 0);
    std::fill(reinterpret_cast<probability*>(&model), reinterpret_cast<probability*>(&model + 1),
              certainty / 2);
}

} // namespace xz
