#pragma once

#include "photoshop/photoshop_item.h"
#include "platform/os_family.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class IUsageLogSink;
class ProcessRunner;

// Starting Photoshop and asking whether it runs. Every program goes through the process runner
// with an argument list; on macOS starting and testing go through the native companion
// (FrameworkX). On Linux the "Photoshop" of an installation is the plug-in simulator, started
// like a Windows executable.
class CmdUtils {
public:
    static constexpr const char *serviceName = "CmdUtils";

    // Plug-in builds of getMacCpuType.
    static constexpr int macArm = 1;
    static constexpr int macIntel = 2;
    static constexpr int macUnknown = -1;

    // `usage` may be null: the failures of the process test are then only logged.
    CmdUtils(ProcessRunner &runner, OsFamily os, IUsageLogSink *usage = nullptr);

    // Starts the Photoshop at `path` and returns at once. An empty path, or one that is not an
    // executable (Windows, Linux) or application bundle (macOS), starts nothing.
    void startPS(const QString &path) const;

    // Whether Photoshop runs; false on other systems and on any failure.
    QCoro::Task<bool> checkPsProcess() const;

    // The plug-in build that fits the installation on this Mac: macArm, macIntel or macUnknown.
    // A failure to run "ls", "file" or "uname" counts as macUnknown.
    QCoro::Task<int> getMacCpuType(std::optional<PhotoshopItem> current) const;

    // Whether `path` names something that can be started as Photoshop on `os`.
    static bool isStartable(const QString &path, OsFamily os);

private:
    ProcessRunner &m_runner;
    OsFamily m_os;
    IUsageLogSink *m_usage;
};
