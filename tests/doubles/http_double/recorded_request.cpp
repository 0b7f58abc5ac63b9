/*
 * Takes a recorded request's query, form and JSON apart anew on each call; nothing is cached.
 */
#include "recorded_request.h"

#include "core/json.h"

#include <QUrl>

RecordedRequest::Pairs RecordedRequest::decodePairs(const QByteArray &text)
{
    Pairs pairs;
    if (text.isEmpty())
        return pairs;
    for (QByteArray part : text.split('&')) {
        // Done before the percent escapes are decoded, so "1+2%2B3" becomes "1 2+3".
        part.replace('+', ' ');
        const qsizetype eq = part.indexOf('=');
        // Only the first "=" splits: "k=a=b" has the value "a=b", and a bare "k" an empty one.
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        pairs.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return pairs;
}

RecordedRequest::Pairs RecordedRequest::query() const
{
    return decodePairs(rawQuery);
}

RecordedRequest::Pairs RecordedRequest::form() const
{
    return decodePairs(body);
}

QString RecordedRequest::formValue(const QString &key) const
{
    for (const auto &pair : form()) {
        if (pair.first == key)
            return pair.second;
    }
    return {};
}

Json RecordedRequest::json() const
{
    // With exceptions off, bad input comes back as a discarded value.
    const Json value = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return value.is_discarded() ? Json() : value;
}
