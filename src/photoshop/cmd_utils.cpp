/*
 * Starts Photoshop, tests whether it runs and chooses the plug-in build for a Mac from the output
 * of system tools. startPS and checkPsProcess branch on the OsFamily given at construction;
 * getMacCpuType does not look at it and relies on being asked on a Mac. startPS keeps nothing of
 * this object in its spawned task, but the two coroutines use the runner or the usage sink after a
 * wait, so the CmdUtils must outlive them.
 */
#include "photoshop/cmd_utils.h"

#include "core/error_guard.h"
#include "core/log_x.h"
#include "photoshop/i_usage_log_sink.h"
#include "platform/frameworkx.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

// Searched for in the output of tasklist, case-sensitively. The filter in checkPsProcess spells
// the same name itself, so the two must change together.
const QString windowsImage = QStringLiteral("Photoshop.exe");

} // namespace

CmdUtils::CmdUtils(ProcessRunner &runner, OsFamily os, IUsageLogSink *usage)
    : m_runner(runner)
    , m_os(os)
    , m_usage(usage)
{
}

bool CmdUtils::isStartable(const QString &path, OsFamily os)
{
    if (path.isEmpty())
        return false;
    // cleanPath drops a trailing slash. Without it "/Applications/X.app/" would have an empty
    // fileName() and fail the ".app" test below.
    const QFileInfo info(QDir::cleanPath(path));
    // A macOS application is a directory, so the test for an executable file below would turn
    // every bundle down.
    if (os == OsFamily::macos)
        return info.isDir() && info.fileName().endsWith(QLatin1String(".app"));
    return info.isFile() && info.isExecutable();
}

void CmdUtils::startPS(const QString &path) const
{
    if (path.isEmpty())
        return;
    // A typed path reaches this point as the user wrote it: only a real executable is started.
    if (!isStartable(path, m_os)) {
        LogX::e(QStringLiteral("CmdUtils startPS PS 启动异常：") + QStringLiteral("not a Photoshop executable: ") + path);
        return;
    }
    if (m_os == OsFamily::macos) {
        // Only the last path component goes to the companion: "/Applications/X/X.app" is launched
        // as "X.app".
        const QString bundle = QFileInfo(QDir::cleanPath(path)).fileName();
        LogX::i(QStringLiteral("mac 启动 PS : ") + bundle);
        // Not awaited: the companion's answer is only logged.
        ErrorGuard::spawn("CmdUtils::startPS", [bundle]() -> QCoro::Task<> {
            try {
                co_await FrameworkX::launchApplication(bundle);
            } catch (const std::exception &e) {
                LogX::e(QStringLiteral("CmdUtils startPS PS 启动异常：") + QString::fromUtf8(e.what()));
            }
        });
        return;
    }
    LogX::i(QStringLiteral("window 启动 PS : ") + path);
    QString error;
    if (!m_runner.startDetached(path, {}, &error))
        LogX::e(QStringLiteral("CmdUtils startPS PS 启动异常：") + error);
}

QCoro::Task<bool> CmdUtils::checkPsProcess() const
{
    if (m_os == OsFamily::windows) {
        // Named before the await: GCC 12 rejects a braced list inside an awaited call.
        const QString program = QStringLiteral("tasklist");
        const QStringList filter{QStringLiteral("/fi"), QStringLiteral("imagename eq Photoshop.exe")};
        const ProcessRunner::Outcome listed = co_await m_runner.run(program, filter);
        // `started` tells only that tasklist itself ran. When nothing matches the filter it still
        // prints a notice, so the answer comes from finding the image name in the output.
        if (!listed.started) {
            const QString error = listed.error;
            if (m_usage)
                m_usage->send(QStringLiteral("checkpsprogress"), QStringLiteral("win 异常：") + error);
            LogX::e(QStringLiteral("检测 ps 进程异常：") + error);
            co_return false;
        }
        const bool running = listed.output.contains(windowsImage);
        if (running)
            LogX::i(QStringLiteral("Photoshop 已经启动"));
        co_return running;
    }
    if (m_os == OsFamily::macos) {
        // An exception from the companion becomes false here and is reported under the same usage
        // event as a failure on Windows.
        try {
            const bool running = co_await FrameworkX::isProcessRunning();
            LogX::i(QStringLiteral("Mac Photoshop 已经启动"));
            co_return running;
        } catch (const std::exception &e) {
            const QString error = QString::fromUtf8(e.what());
            if (m_usage)
                m_usage->send(QStringLiteral("checkpsprogress"), QStringLiteral("mac 异常：") + error);
            LogX::e(QStringLiteral("检测 ps 进程异常：") + error);
            co_return false;
        }
    }
    co_return false;
}

// Narrows the answer in three steps: ls finds the executable in the bundle, file names its
// architectures, uname names the machine's. macArm needs arm64 in both of the last two.
QCoro::Task<int> CmdUtils::getMacCpuType(std::optional<PhotoshopItem> current) const
{
    if (!current)
        co_return macUnknown;
    const QString folder = current->path + QStringLiteral("/Contents/MacOS/");
    const QString ls = QStringLiteral("ls");
    const QString file = QStringLiteral("file");
    const QString uname = QStringLiteral("uname");
    const QStringList machineFlag{QStringLiteral("-m")};
    const ProcessRunner::Outcome listed = co_await m_runner.run(ls, QStringList(folder));
    if (!listed.started) {
        LogX::e(QStringLiteral("ls 命令执行失败：") + listed.error);
        co_return macUnknown;
    }
    QString name;
    // The first entry starting with "adobe" in any letter case wins. The name keeps its own
    // spelling, because it becomes part of the path given to file.
    for (const QString &line : listed.output.trimmed().split(QLatin1Char('\n'))) {
        if (line.trimmed().toLower().startsWith(QLatin1String("adobe"))) {
            name = line.trimmed();
            break;
        }
    }
    LogX::i(QStringLiteral("ls 命令已经找到可执行文件名：") + name);
    if (name.isEmpty()) {
        LogX::e(QStringLiteral("ls 命令未能找到可执行文件名，结束"));
        co_return macUnknown;
    }

    const ProcessRunner::Outcome described = co_await m_runner.run(file, QStringList(folder + name));
    const QString description = described.output.trimmed();
    if (!described.started || description.isEmpty()) {
        LogX::e(QStringLiteral("file 命令返回数据为空，结束"));
        co_return macUnknown;
    }
    LogX::i(QStringLiteral("file 命令输出：") + description);
    // A universal binary lists x86_64 and arm64 together, and arm64 among them is enough to go on.
    // Without it the build is macIntel on either kind of Mac, so uname is not asked.
    if (!description.contains(QLatin1String("arm64"))) {
        LogX::i(QStringLiteral("未搜索到 arm64 关键字，使用 x86 插件"));
        co_return macIntel;
    }
    const ProcessRunner::Outcome machine = co_await m_runner.run(uname, machineFlag);
    if (!machine.started) {
        LogX::e(QStringLiteral("uname 命令执行失败：") + machine.error);
        co_return macUnknown;
    }
    // "arm64" passes and gives macArm; "x86_64" falls through to macIntel, although the
    // installation contains arm64 code.
    if (machine.output.trimmed().toLower().startsWith(QLatin1String("arm"))) {
        LogX::i(QStringLiteral("判定 PS 为 arm64 安装包，苹果为 arm 芯片，两者满足，使用 arm64 插件"));
        co_return macArm;
    }
    LogX::i(QStringLiteral("判定 PS 为 arm64 安装包，苹果为 inter 芯片，不满足，使用 x86 插件"));
    co_return macIntel;
}
