#pragma once

#include "platform/display_info.h"

// A display the test describes; installs itself for its lifetime.
class FakeDisplayInfo : public DisplayInfo {
public:
    explicit FakeDisplayInfo(std::optional<QSizeF> size, double ratio = 1.0);
    ~FakeDisplayInfo() override;

    std::optional<QSizeF> primaryDisplaySize() const override { return size; }
    double devicePixelRatio() const override { return ratio; }

    std::optional<QSizeF> size;
    double ratio;
};
