#pragma once

#include "core/json_fwd.h"

// The common request parameters of the main window (they hold the login token), from its request
// layer.
class ICommonParamsSource {
public:
    virtual ~ICommonParamsSource() = default;
    virtual Json commonParams() const = 0;
};
