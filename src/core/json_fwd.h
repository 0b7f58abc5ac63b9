#pragma once

#include <nlohmann/json_fwd.hpp>

// The one JSON type for data: keeps key order and keeps integers and reals apart. A header that
// only names the type in declarations includes this; code that builds, reads or holds a value
// includes core/json.h, so that a change to the full header rebuilds only the files that use it.
using Json = nlohmann::ordered_json;
