// What liblzma makes of a stream.
#pragma once

#include "tests/support/files.h"

enum class verdict {
    sound,
    sound_but_unsupported, ///< It has a check, a filter or a dictionary size that our decoder
                           ///< lacks.
    not_xz,
    refused,
};

struct reference_result {
    verdict judgement;
    size_t consumed;
    bytes output;
};

reference_result reference_decode(const bytes& input, size_t room);

/// What the chunks of one block hold, as far as they make sense with a dictionary of any size.
bytes reference_unpack_chunks(const bytes& chunks, bool converter);
