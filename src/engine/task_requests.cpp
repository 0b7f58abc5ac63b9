/*
 * Prepares what is sent to a task server: the encoded descriptor, the JSON request and addresses
 * with a query.
 */
#include "engine/task_requests.h"

#include "core/json.h"
#include "net/post_request.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace TaskRequests {

QCoro::Task<std::string> encode(Json descriptor)
{
    QFuture<std::string> encoding = QtConcurrent::run([](Json body) {
        const std::string text = body.dump();
        // Frees the JSON tree before encoding, so that the tree, its text and the Base64 copy are
        // not all in memory at once.
        Json().swap(body);
        // fromRawData does not copy, so text must outlive the conversion.
        const QByteArray base64 = QByteArray::fromRawData(text.data(), qsizetype(text.size())).toBase64();
        return std::string(base64.constData(), size_t(base64.size()));
    }, std::move(descriptor));
    co_return co_await encoding;
}

std::shared_ptr<PostRequest> jsonPost(const QString &url, Json payload)
{
    auto request = std::make_shared<PostRequest>(url, QStringLiteral("application/json; charset=utf-8"),
                                                  /*needPublicParams=*/false, /*printLog=*/false,
                                                  /*useOriginalUrl=*/true);
    request->params = std::move(payload);
    request->headers["Content-Type"] = "application/json; charset=utf-8";
    request->headers["accept"] = "application/json";
    return request;
}

QString withQuery(const QString &url, const QList<std::pair<QString, QString>> &pairs)
{
    QString out = url;
    // The first pair always gets "?", so url must not already have a query. The pair "id", "a&b"
    // adds "?id=a%26b"; without pairs url comes back unchanged.
    QChar separator = QLatin1Char('?');
    for (const auto &[key, value] : pairs) {
        out += separator + QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=')
            + QString::fromLatin1(QUrl::toPercentEncoding(value));
        separator = QLatin1Char('&');
    }
    return out;
}

} // namespace TaskRequests
