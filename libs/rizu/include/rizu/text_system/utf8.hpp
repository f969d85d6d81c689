#pragma once

#include <xstd/utf8.hpp>

namespace rizu {

using xstd::DecodedChar;
using xstd::decode_utf8_at;

} // namespace rizu
