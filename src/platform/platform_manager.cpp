/*
 * Compares the stored build environment with this build's and resets the preferences on a
 * mismatch, and derives the window-resizing rules from the system's type and major version.
 */
#include "platform/platform_manager.h"

#include "core/log_x.h"
#include "core/sp.h"
#include "core/sp_keys.h"

PlatformManager::PlatformManager(SystemInfo system, bool testBuild)
    : m_system(system)
    , m_testBuild(testBuild)
{
}

QString PlatformManager::expectedEnv() const
{
    return QStringLiteral("env_") + QLatin1String(m_testBuild ? "false" : "true");
}

QCoro::Task<> PlatformManager::checkEnv() const
{
    const QString key = QString::fromLatin1(SpKeys::keyEnv);
    const QString expected = expectedEnv();
    if (SP::getString(key) == expected)
        co_return;
    LogX::i(QStringLiteral("build environment changed: preferences cleared"));
    // The order matters: removeAll would also delete a key written before it, and the next start
    // would then clear the preferences again.
    SP::removeAll();
    SP::set(key, expected);
}

QCoro::Task<bool> PlatformManager::isDragResizeEnabled() const
{
    co_return dragResizeEnabledOn(m_system);
}

bool PlatformManager::dragResizeEnabledOn(const SystemInfo &system)
{
    if (system.os == SystemInfo::Os::Windows)
        return system.majorVersion > 7;
    return system.os == SystemInfo::Os::MacOS;
}

bool PlatformManager::toolWindowGripsOn(const SystemInfo &system)
{
    return dragResizeEnabledOn(system) || system.os == SystemInfo::Os::Linux;
}
