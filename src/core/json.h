#pragma once

#include "core/json_fwd.h"

#include <nlohmann/json.hpp>
