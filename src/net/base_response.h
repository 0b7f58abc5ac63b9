#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>

#include <memory>

class CancelFlag;
namespace JsonReader {
struct Reading;
}

// Reading of the backend envelope {"code", "msg", "data"} that BaseResponse builds on.
namespace Envelope {

// No answer at all (a transport failure, an empty body).
inline constexpr int noAnswerCode = -11111;
inline constexpr const char *noAnswerMsg = "res is null";
// An answer that is not the envelope, or whose data does not fit the expected record.
inline constexpr int badAnswerCode = -11112;
inline constexpr const char *badAnswerMsg = "res is invalid";

struct Parsed {
    std::optional<int> code;
    std::optional<QString> msg;
    std::optional<Json> data; // absent when "data" is missing, null or the text "null"
};

// Never throws: an empty body gives noAnswerCode, a body that is not the envelope badAnswerCode
// (logged with the reason). The body is read as text, its malformed UTF-8 replaced, within the
// limits of an answer under the default reply cap.
Parsed parse(const std::optional<QByteArray> &body);
// The same for an answer to a request whose reply cap is `cap`, read as AnswerText::readJson
// reads it (its malformed UTF-8 replaced within the room the cap leaves beside the body, its
// values within NetSettings::answerLimits), a large one off the window's thread. One past them is
// not the envelope. A reading that `cancel` (the request's) or the window's close cancels brings
// no envelope, as a cancelled request does.
QCoro::Task<Parsed> read(std::optional<QByteArray> body, qint64 cap, std::shared_ptr<const CancelFlag> cancel = {});
// The envelope in a reading of a body.
Parsed of(JsonReader::Reading reading);
// Logs why an answer's data did not fit its record.
void logBadData(const QString &reason);

} // namespace Envelope

// The backend's answer envelope; code 1 is success.
template<typename T = Json>
struct BaseResponse {
    std::optional<int> code;
    std::optional<QString> msg;
    std::optional<T> data;
    // The request layer has already shown the user a toast for this answer's failure (a time-out,
    // a server error, an answer that is not the envelope). A screen that must say every failure
    // says the others itself: a connection that failed, an empty body.
    bool failureToasted = false;

    bool isOK() const { return code && *code == 1; }
    bool isDataOK() const { return isOK() && data.has_value(); }
    bool isBadAnswer() const { return code && *code == Envelope::badAnswerCode; }
    // The request brought no envelope of the backend's (no answer, or not the envelope): the
    // message is only the request layer's stand-in text.
    bool broughtNoEnvelope() const { return isBadAnswer() || (code && *code == Envelope::noAnswerCode); }

    // `converter` turns the decoded data into T; when it fails the answer counts as bad, so a
    // wrong-typed field is a result code and never an error that reaches the event loop.
    static BaseResponse fromJson(const std::optional<QByteArray> &body,
                                 const std::function<T(const Json &)> &converter = {})
    {
        return fromParsed(Envelope::parse(body), converter);
    }

    static BaseResponse fromParsed(Envelope::Parsed parsed, const std::function<T(const Json &)> &converter = {})
    {
        BaseResponse response;
        response.code = parsed.code;
        response.msg = std::move(parsed.msg);
        if (!parsed.data)
            return response;
        try {
            if (converter)
                response.data = converter(*parsed.data);
            else if constexpr (std::is_same_v<T, Json>)
                response.data = std::move(*parsed.data);
        } catch (const std::exception &e) {
            Envelope::logBadData(QString::fromUtf8(e.what()));
            response.code = Envelope::badAnswerCode;
            response.msg = QString::fromLatin1(Envelope::badAnswerMsg);
            response.data.reset();
        }
        return response;
    }
};
