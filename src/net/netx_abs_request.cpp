#include "net/netx_abs_request.h"

#include "core/number_text.h"

NetXAbsRequest &NetXAbsRequest::addParam(const QString &key, const Json &value)
{
    params[key.toStdString()] = textForm(value).toStdString();
    return *this;
}

QString NetXAbsRequest::url()
{
    if (useOriginalUrl)
        return path();
    const QString p = path();
    const QString scheme = https() ? QStringLiteral("https://") : QStringLiteral("http://");
    return scheme + authority() + (p.startsWith(QLatin1Char('/')) ? p : QLatin1Char('/') + p);
}

QString NetXAbsRequest::paramText(bool hideSecrets) const
{
    QString text;
    for (const auto &[key, value] : params.items()) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        const QString name = QString::fromStdString(key);
        text += name + QLatin1Char('=');
        if (hideSecrets && (name == QLatin1String("password") || name == QLatin1String("token")))
            continue;
        text += textForm(value);
    }
    return text;
}

QString NetXAbsRequest::textForm(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return NumberText::shortestDouble(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
        return QStringLiteral("null");
    default:
        return QString::fromStdString(value.dump());
    }
}
