/*
 * Supplies a product id and a short system description, with one pair of functions chosen per
 * platform at compile time. Windows reads both from the registry, macOS asks sysctl for the model,
 * and other systems give fixed values.
 */
#include "net/device_info.h"

#include <QSysInfo>

#if defined(Q_OS_WIN)
#include <QSettings>
#elif defined(Q_OS_MACOS)
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

namespace DeviceInfo {

#if defined(Q_OS_WIN)

namespace {

QString currentVersionValue(const char *name)
{
    const QSettings settings(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                             QSettings::NativeFormat);
    return settings.value(QString::fromLatin1(name)).toString();
}

} // namespace

QString productId()
{
    const QString id = currentVersionValue("ProductId");
    // A value that is missing reads as an empty text, which becomes "0" here.
    return id.isEmpty() ? QStringLiteral("0") : id;
}

QString systemDescription()
{
    QString release = currentVersionValue("DisplayVersion");
    // The older value name is asked only when the newer one gives nothing.
    if (release.isEmpty())
        release = currentVersionValue("ReleaseId");
    // Only the part before the first dot is kept: "8.1" gives "win8|" and then the release.
    return QStringLiteral("win") + QSysInfo::productVersion().section(QLatin1Char('.'), 0, 0) + QLatin1Char('|')
        + release;
}

#elif defined(Q_OS_MACOS)

QString productId()
{
    return QStringLiteral("0");
}

QString systemDescription()
{
    char model[256] = {};
    // One byte less than the buffer, so the last of its zeros always ends the text.
    size_t size = sizeof(model) - 1;
    // On failure the model is left empty and the description reads "mac||" followed by the kernel
    // version.
    if (sysctlbyname("hw.model", model, &size, nullptr, 0) != 0)
        model[0] = '\0';
    return QStringLiteral("mac|") + QString::fromUtf8(model) + QLatin1Char('|') + QSysInfo::kernelVersion();
}

#else

QString productId()
{
    return QStringLiteral("0");
}

QString systemDescription()
{
    return {};
}

#endif

} // namespace DeviceInfo
