#pragma once

#include "core/swappable_service.h"

#include <QSizeF>

#include <optional>

// What the program reads of the user's displays. Qt's screens answer it unless a test installs
// its own (setInstance).
class DisplayInfo : public SwappableService<DisplayInfo> {
public:
    virtual ~DisplayInfo() = default;

    // The primary display's size, nothing when no display can be read.
    virtual std::optional<QSizeF> primaryDisplaySize() const = 0;
    virtual double devicePixelRatio() const = 0;

private:
    friend class SwappableService<DisplayInfo>;
    static DisplayInfo &builtIn();
};
