#pragma once

#include <QSizeF>

#include <optional>

// What the program reads of the user's displays. Qt's screens answer it; tests install their own.
class DisplayInfo {
public:
    virtual ~DisplayInfo() = default;

    static DisplayInfo &instance();
    // Installs the process's display information (not owned); nullptr restores Qt's.
    static void setInstance(DisplayInfo *info);

    // The primary display's size, nothing when no display can be read.
    virtual std::optional<QSizeF> primaryDisplaySize() const = 0;
    virtual double devicePixelRatio() const = 0;
    // Windows sizes windows in device pixels; the other systems in logical units.
    virtual bool sizesWindowsInDevicePixels() const = 0;
};
