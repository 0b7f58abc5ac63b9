#pragma once

#include "core/json.h"
#include "recorded_request.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSize>
#include <QString>

#include <string>

// A plain HTTP client for the task doubles' tests, and the pieces their requests are made of.
class TaskDoubleClient {
public:
    struct Reply {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        bool finished = false;
        Json json() const;
    };

    Reply send(const QByteArray &method, const QString &url, const QByteArray &body = {},
               const QByteArray &contentType = {}, int timeoutMs = 10000);
    Reply postJson(const QString &url, const Json &body) { return send("POST", url, QByteArray::fromStdString(body.dump()), "application/json; charset=utf-8"); }
    Reply postForm(const QString &url, const RecordedRequest::Pairs &fields) { return send("POST", url, form(fields), "application/x-www-form-urlencoded"); }
    Reply get(const QString &url, int timeoutMs = 10000) { return send("GET", url, {}, {}, timeoutMs); }

    static QByteArray form(const RecordedRequest::Pairs &fields);
    // Base64 of the JSON text, as the engines wrap a descriptor.
    static std::string base64Json(const Json &value);
    static QString base64JsonText(const Json &value) { return QString::fromStdString(base64Json(value)); }
    // Base64 of a PNG filled with `colour`.
    static std::string picture(QSize size, QColor colour);
    static QImage decodePicture(const QByteArray &bytes) { return QImage::fromData(bytes); }

private:
    QNetworkAccessManager m_network;
};
