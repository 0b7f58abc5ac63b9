#pragma once

#include <nlohmann/json.hpp>

// The one JSON type for data: keeps key order and keeps integers and reals apart.
using Json = nlohmann::ordered_json;
