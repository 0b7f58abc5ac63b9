/*
 * Prints each error report redacted and in full, then passes a shortened copy without the home
 * folder to the callback, if there is one.
 */
#include "app/app_error_handler.h"

#include "core/error_guard.h"
#include "core/redactor.h"

#include <QDir>

#include <cstdio>

namespace {

QString withoutHomeFolder(QString text)
{
    const QString home = QDir::homePath();
    // The root as home (a service account) would turn every path into "~"; nothing to hide then.
    if (home.isEmpty() || home == QDir::rootPath())
        return text;
    // Paths may appear in either spelling: with home C:/Users/ann, C:\Users\ann\a.log also becomes
    // ~\a.log.
    const QString native = QDir::toNativeSeparators(home);
    text.replace(home, QStringLiteral("~"));
    if (native != home)
        text.replace(native, QStringLiteral("~"));
    return text;
}

} // namespace

QString AppErrorHandler::usageText(const QString &report)
{
    // The cut comes last: a secret split at the limit might no longer be recognised by the
    // redaction.
    return Redactor::excerpt(Redactor::text(withoutHomeFolder(report)), usageTextLimit);
}

void AppErrorHandler::install(const QString &windowName, std::function<void(const QString &)> report)
{
    ErrorGuard::setWindowName(windowName);
    ErrorGuard::setHandler([report = std::move(report)](const QString &text) {
        const QByteArray printable = Redactor::text(text).toUtf8();
        std::fwrite(printable.constData(), 1, static_cast<size_t>(printable.size()), stdout);
        std::fputc('\n', stdout);
        // Flushed at once, so the line is out even if the process dies next.
        std::fflush(stdout);
        if (report)
            report(usageText(text));
    });
}
