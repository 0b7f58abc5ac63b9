#include "app/app_error_handler.h"

#include "core/error_guard.h"
#include "core/redactor.h"

#include <cstdio>

void AppErrorHandler::install(const QString &windowName, std::function<void(const QString &)> report)
{
    ErrorGuard::setWindowName(windowName);
    ErrorGuard::setHandler([report = std::move(report)](const QString &text) {
        const QByteArray printable = Redactor::text(text).toUtf8();
        std::fwrite(printable.constData(), 1, static_cast<size_t>(printable.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        if (report)
            report(text);
    });
}
