#include "core/json_reader.h"

#include "core/json.h"

#include <exception>
#include <string>

namespace JsonReader {

namespace {

// nlohmann's own tree builder, with a count of the open arrays and objects: the parser stops at
// the first one past the limit, before it has built anything below it. For CBOR it also checks
// that every text is UTF-8, which the JSON text reader does for itself: the CBOR reader takes any
// bytes, and a value holding a text that is not UTF-8 throws when it is written out as JSON.
class DepthLimitedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    DepthLimitedBuilder(Json &root, int depthLimit, bool checkTexts)
        : m_builder(root, false)
        , m_depthLimit(depthLimit)
        , m_checkTexts(checkTexts)
    {
    }

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    bool number_integer(number_integer_t value) { return m_builder.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return m_builder.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t &text) { return m_builder.number_float(value, text); }
    bool string(string_t &value) { return isText(value) && m_builder.string(value); }
    bool binary(binary_t &value) { return m_builder.binary(value); }
    bool key(string_t &value) { return isText(value) && m_builder.key(value); }

    bool start_object(std::size_t size) { return enter() && m_builder.start_object(size); }
    bool end_object()
    {
        --m_depth;
        return m_builder.end_object();
    }
    bool start_array(std::size_t size) { return enter() && m_builder.start_array(size); }
    bool end_array()
    {
        --m_depth;
        return m_builder.end_array();
    }

    template<class Exception>
    bool parse_error(std::size_t position, const std::string &token, const Exception &exception)
    {
        m_error = QString::fromUtf8(exception.what());
        return m_builder.parse_error(position, token, exception);
    }

    const QString &error() const { return m_error; }

private:
    bool isText(const string_t &value)
    {
        if (!m_checkTexts || QByteArrayView(value.data(), static_cast<qsizetype>(value.size())).isValidUtf8())
            return true;
        m_error = QStringLiteral("a text is not UTF-8");
        return false;
    }

    bool enter()
    {
        if (++m_depth <= m_depthLimit)
            return true;
        m_error = QStringLiteral("the value nests deeper than %1 levels").arg(m_depthLimit);
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_builder;
    int m_depthLimit;
    bool m_checkTexts;
    int m_depth = 0;
    QString m_error;
};

Json read(QByteArrayView bytes, nlohmann::detail::input_format_t format, QString *error, int depthLimit)
{
    Json value;
    DepthLimitedBuilder builder(value, depthLimit, format == nlohmann::detail::input_format_t::cbor);
    bool whole = false;
    QString failure;
    try {
        whole = Json::sax_parse(bytes.begin(), bytes.end(), &builder, format, true);
        failure = builder.error();
    } catch (const std::exception &e) {
        // A CBOR length beyond what a container can hold is thrown, not reported.
        failure = QString::fromUtf8(e.what());
    }
    if (whole)
        return value;
    if (error)
        *error = failure.isEmpty() ? QStringLiteral("not a whole value") : failure;
    return Json(Json::value_t::discarded);
}

} // namespace

Json parse(QByteArrayView text, QString *error, int depthLimit)
{
    return read(text, nlohmann::detail::input_format_t::json, error, depthLimit);
}

Json parseCbor(QByteArrayView bytes, QString *error, int depthLimit)
{
    return read(bytes, nlohmann::detail::input_format_t::cbor, error, depthLimit);
}

} // namespace JsonReader
