#include "core/redactor.h"

#include <QRegularExpression>
#include <QSet>

namespace {

QSet<QString> &secrets()
{
    static QSet<QString> values;
    return values;
}

const QRegularExpression &keyValuePattern()
{
    // key (optionally quoted), ":" or "=", then a quoted or a bare value.
    static const QRegularExpression re(
        QStringLiteral(R"((["']?)([A-Za-z0-9_.\-]*(?:token|password|passwd|pwd|secret)[A-Za-z0-9_.\-]*)\1)"
                       R"((\s*[:=]\s*)("(?:[^"\\]|\\.)*"|'[^']*'|[^\s&,;#"'}\]]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &bearerPattern()
{
    static const QRegularExpression re(QStringLiteral(R"((Bearer\s+)[A-Za-z0-9._~+/=\-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &base64Pattern()
{
    static const QRegularExpression re(QStringLiteral(R"([A-Za-z0-9+/]{160,}={0,2})"));
    return re;
}

// The patterns are compiled on first use, which costs a window milliseconds at start-up. Most log
// lines hold none of the words a pattern starts from; those skip the pattern entirely.
bool mayHoldKeyValue(QStringView text)
{
    static const QLatin1StringView words[] = {QLatin1StringView("token"), QLatin1StringView("password"),
                                              QLatin1StringView("passwd"), QLatin1StringView("pwd"),
                                              QLatin1StringView("secret")};
    for (const QLatin1StringView word : words) {
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool mayHoldBearer(QStringView text)
{
    return text.contains(QLatin1StringView("bearer"), Qt::CaseInsensitive);
}

bool mayHoldBase64Run(QStringView text)
{
    return text.size() >= 160;
}

} // namespace

namespace Redactor {

QString text(const QString &input)
{
    QString out;
    out.reserve(input.size());
    qsizetype last = 0;
    QRegularExpressionMatchIterator it;
    if (mayHoldKeyValue(input))
        it = keyValuePattern().globalMatch(input);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(input).mid(last, m.capturedStart(4) - last);
        const QString value = m.captured(4);
        if (value.startsWith(QLatin1Char('"')))
            out += QStringLiteral("\"***\"");
        else if (value.startsWith(QLatin1Char('\'')))
            out += QStringLiteral("'***'");
        else
            out += QStringLiteral("***");
        last = m.capturedEnd(4);
    }
    out += QStringView(input).mid(last);

    if (mayHoldBearer(out))
        out.replace(bearerPattern(), QStringLiteral("\\1***"));

    for (const QString &secret : std::as_const(secrets())) {
        if (secret.size() >= 6)
            out.replace(secret, QStringLiteral("***"));
    }

    if (!mayHoldBase64Run(out))
        return out;
    QString shortened;
    last = 0;
    auto b64 = base64Pattern().globalMatch(out);
    if (!b64.hasNext())
        return out;
    while (b64.hasNext()) {
        const auto m = b64.next();
        shortened += QStringView(out).mid(last, m.capturedStart() - last);
        shortened += m.captured().left(16) + QStringLiteral("…(%1 chars)").arg(m.capturedLength());
        last = m.capturedEnd();
    }
    shortened += QStringView(out).mid(last);
    return shortened;
}

void addSecret(const QString &value)
{
    if (!value.isEmpty())
        secrets().insert(value);
}

void forgetSecret(const QString &value)
{
    secrets().remove(value);
}

} // namespace Redactor
