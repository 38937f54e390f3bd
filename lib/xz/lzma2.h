// LZMA2: a series of chunks, each stored as it is or packed with LZMA.
#pragma once

#include "lib/xz/lzma_state.h"
#include "lib/xz/reader.h"
#include "lib/xz/xz.h"

namespace xz {

/// The room that is left for output.
struct room {
    uint8_t* next;
    uint8_t* end;
};

/// Decodes one block's chunks and their end marker. `in` must reach to the end of the stream.
/// Returns XZ_OK, XZ_DATA_ERROR or XZ_BUF_ERROR.
[[nodiscard]] xz_ret decode_lzma2(lzma_state& state, uint32_t dictionary_size, reader& in,
                                  room& out);

} // namespace xz
