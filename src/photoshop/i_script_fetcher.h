#pragma once

#include <QByteArray>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

// Downloads one script file (HttpsScriptFetcher in the program; tests fetch from their doubles).
class IScriptFetcher {
public:
    virtual ~IScriptFetcher() = default;
    // The body of a successful answer; nothing on any failure.
    virtual QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) = 0;
};
