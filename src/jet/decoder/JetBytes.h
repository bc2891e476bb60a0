#pragma once
// Little-endian reads for the decoder: the format's (jet/format/LittleEndian.h).

#include "jet/format/LittleEndian.h"

namespace morvane::jetdecoder {

namespace bytes = jetformat::bytes;

}  // namespace morvane::jetdecoder
