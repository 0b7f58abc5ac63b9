#pragma once

#include "core/json.h"

// The common request parameters of the main window (they hold the login token). The request
// layer registers it.
class ICommonParamsSource {
public:
    static constexpr const char *serviceName = "ICommonParamsSource";
    virtual ~ICommonParamsSource() = default;
    virtual Json commonParams() const = 0;
};
