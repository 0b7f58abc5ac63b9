#pragma once

#include "platform/system_info.h"

#include <qcoro/qcorotask.h>

// The preferences' guard against a change of build environment, and whether the system resizes the
// program's windows by their own edges.
class PlatformManager {
public:
    static constexpr const char *serviceName = "PlatformManager";

    // `testBuild`: whether this build talks to the test environment.
    PlatformManager(SystemInfo system, bool testBuild);

    // Main window, at start: when the stored environment ("key_env") is not this build's, every
    // preference is removed and this build's environment stored, so preferences of a test build
    // never reach a release build on one machine, nor the other way round.
    QCoro::Task<> checkEnv() const;
    QCoro::Task<bool> isDragResizeEnabled() const;

    // "env_true" in a release build, "env_false" in a test build.
    QString expectedEnv() const;

    // Windows 10 and 11 (major version 10; 7 and 8 report 6) and macOS resize windows by their own
    // edges; elsewhere the program draws its own frame and resize area.
    static bool dragResizeEnabledOn(const SystemInfo &system);
    // Whether a tool window's page gets the grip strips along its frameless border: where windows
    // resize by their own edges, and on Linux, whose window managers take QWindow's system resize
    // too and which otherwise leave a frameless tool window no way to be resized.
    static bool toolWindowGripsOn(const SystemInfo &system);

private:
    SystemInfo m_system;
    bool m_testBuild;
};
