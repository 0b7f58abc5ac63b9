#pragma once

#include "platform/display_info.h"

// The displays as Qt's screens report them.
class QtDisplayInfo : public DisplayInfo {
public:
    std::optional<QSizeF> primaryDisplaySize() const override;
    double devicePixelRatio() const override;
};
