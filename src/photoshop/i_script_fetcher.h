#pragma once

#include <QByteArray>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

// Downloads one script file. The HTTP layer of the program registers it; without it the script
// client uses HttpsScriptFetcher.
class IScriptFetcher {
public:
    static constexpr const char *serviceName = "IScriptFetcher";
    virtual ~IScriptFetcher() = default;
    // The body of a successful answer; nothing on any failure.
    virtual QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) = 0;
};
