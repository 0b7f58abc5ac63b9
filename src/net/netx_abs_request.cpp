#include "net/netx_abs_request.h"

#include "core/number_text.h"
#include "core/redactor.h"
#include "net/net_settings.h"

namespace {

// Texts inside a map or list get shorter excerpts, so that a payload with a few pictures still
// shows its other fields.
constexpr qsizetype nestedExcerptLimit = Redactor::excerptLimit / 8;

// A copy of `value` whose long texts are excerpts: its JSON text stays small however large the
// pictures inside it are, and is made without writing those pictures out once more.
Json withExcerpts(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string: {
        const std::string &text = value.get_ref<const std::string &>();
        if (qsizetype(text.size()) <= nestedExcerptLimit)
            return value;
        return Redactor::excerpt(QByteArrayView(text), nestedExcerptLimit).toStdString();
    }
    case Json::value_t::array: {
        Json out = Json::array();
        for (const Json &item : value)
            out.push_back(withExcerpts(item));
        return out;
    }
    case Json::value_t::object: {
        Json out = Json::object();
        for (const auto &[key, item] : value.items())
            out[key] = withExcerpts(item);
        return out;
    }
    default:
        return value;
    }
}

// What the log shows of one parameter value.
QString loggedValue(const Json &value)
{
    if (value.is_string())
        return Redactor::excerpt(QByteArrayView(value.get_ref<const std::string &>()));
    if (value.is_structured())
        return Redactor::excerpt(QByteArrayView(withExcerpts(value).dump()));
    return NetXAbsRequest::textForm(value);
}

} // namespace

qint64 NetXAbsRequest::replyCap() const
{
    return maxReplyBytes > 0 ? maxReplyBytes : NetSettings::maxReplyBytes();
}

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
        text += loggedValue(value);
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
