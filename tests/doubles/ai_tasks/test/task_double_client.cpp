/*
 * Sends one HTTP request at a time and waits for its end, so that a test reads as a plain sequence
 * of calls. The postJson, postForm and get calls all pass through send(), which copies status,
 * headers, body and error into a Reply that outlives the network object. The static helpers build
 * form bodies, base64 descriptors and pictures for those calls.
 */
#include "task_double_client.h"

#include "support/test_support.h"

#include <QBuffer>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

Json TaskDoubleClient::Reply::json() const
{
    // With exceptions off, a body that is not JSON gives a discarded value instead of throwing.
    return Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

TaskDoubleClient::Reply TaskDoubleClient::send(const QByteArray &method, const QString &url, const QByteArray &body,
                                               const QByteArray &contentType, int timeoutMs)
{
    QNetworkRequest request{QUrl(url)};
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(timeoutMs);
    // The caller owns the reply that QNetworkAccessManager returns, and the unique_ptr deletes it
    // on leaving.
    std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, body));
    Reply out;
    // Waiting two seconds longer than the transfer timeout lets Qt's own timeout end the request
    // first, so the error is set when it is read below.
    out.finished = TestSupport::waitUntil([&] { return reply->isFinished(); }, timeoutMs + 2000);
    // Gives 0 when no HTTP status arrived, as after a refused connection.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    out.body = reply->readAll();
    out.error = reply->error();
    // Comes after the error was copied, so the abort does not replace it.
    if (!out.finished)
        reply->abort();
    return out;
}

QByteArray TaskDoubleClient::form(const RecordedRequest::Pairs &fields)
{
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        // Base64 values may contain plus and equals signs; unencoded, a plus would be read as a
        // space in a form.
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

std::string TaskDoubleClient::base64Json(const Json &value)
{
    return QByteArray::fromStdString(value.dump()).toBase64().toStdString();
}

std::string TaskDoubleClient::picture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}
