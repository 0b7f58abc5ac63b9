#include "platform/desktop_frameworkx_channel.h"

#include "core/safe_convert.h"
#include "platform/method_channel_frameworkx.h"
#include "platform/system_info.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// The kernel keeps the first 15 bytes of a process's name.
constexpr int commLength = 15;

// Whether a process of one of `names` runs, from the process table of /proc. Reads a file per
// process, so it runs off the UI thread.
bool anyRunning(const QStringList &names)
{
    QStringList wanted;
    for (const QString &name : names)
        wanted << name.left(commLength);
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (wanted.contains(name))
            return true;
    }
    return false;
}

} // namespace

DesktopFrameworkxChannel::DesktopFrameworkxChannel(QStringList processNames)
    : m_processNames(std::move(processNames))
{
}

QStringList DesktopFrameworkxChannel::photoshopProcessNames()
{
    const QString configured = qEnvironmentVariable("PIXVANE_PS_PROCESS").trimmed();
    if (!configured.isEmpty())
        return configured.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return {QStringLiteral("Photoshop"), QStringLiteral("Photoshop.exe"), QStringLiteral("Adobe Photoshop")};
}

QString DesktopFrameworkxChannel::name() const
{
    return QString::fromLatin1(MethodChannelFrameworkx::channelName);
}

QCoro::Task<Json> DesktopFrameworkxChannel::invokeMethod(QString method, Json arguments)
{
    if (method == QLatin1String("launchApplication"))
        co_return co_await launchApplication(arguments);
    if (method == QLatin1String("isProcessRunning"))
        co_return co_await isProcessRunning();
    throw MethodChannelError(QStringLiteral("not_implemented"), method);
}

QCoro::Task<Json> DesktopFrameworkxChannel::launchApplication(const Json &arguments)
{
    const QString path = SafeConvert::asString(arguments, "path");
    if (path.isEmpty())
        throw MethodChannelError(QStringLiteral("bad_args"), QStringLiteral("launchApplication needs a path"));
    // The path comes from the user's installations file: it is started as a program with no
    // arguments, never read by a shell.
    QString program = path;
    QStringList programArguments;
    if (SystemInfo::current().os == SystemInfo::Os::MacOS) {
        program = QStringLiteral("/usr/bin/open");
        programArguments = {QStringLiteral("-a"), path};
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(program, programArguments, QString(), &pid))
        throw MethodChannelError(QStringLiteral("launch_failed"), QStringLiteral("cannot start %1").arg(path));
    co_return Json(SafeConvert::utf8(QString::number(pid)));
}

QCoro::Task<Json> DesktopFrameworkxChannel::isProcessRunning()
{
    const bool running = co_await QtConcurrent::run(anyRunning, m_processNames);
    co_return Json(running ? "1" : "0");
}

void DesktopFrameworkxChannel::setMethodCallHandler(CallHandler handler)
{
    // The desktop side calls nothing into the program on this channel.
    m_handler = std::move(handler);
}
