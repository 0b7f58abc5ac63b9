#pragma once

#include "core/json_fwd.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// One HTTP request as a double received it.
struct RecordedRequest {
    using Pairs = QList<QPair<QString, QString>>;

    QByteArray method;
    QByteArray target;              // as sent: origin form, or absolute form through a proxy
    QString path;                   // decoded path without the query
    QByteArray rawQuery;            // the query as sent, still encoded
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The query's pairs in order, decoded.
    Pairs query() const;
    // The form body's pairs in order, decoded.
    Pairs form() const;
    QString formValue(const QString &key) const;
    // The body decoded as JSON (null when it is not JSON).
    Json json() const;

    // Decodes "k=v&k2=v2" with percent escapes and "+" for blanks.
    static Pairs decodePairs(const QByteArray &text);
};
