#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <string>

class PostRequest;

// The wire forms the cloud machine and the private task server share.
namespace TaskRequests {

// Base64 (standard, padded) of the descriptor's JSON text in UTF-8, made off the UI thread: a
// descriptor with its pictures runs to tens of megabytes.
QCoro::Task<std::string> encode(Json descriptor);

// A POST of `payload` as JSON to the whole address `url`: no backend prefix, no common parameters,
// and the parameters are not logged (they carry pictures and the machine's token).
std::shared_ptr<PostRequest> jsonPost(const QString &url, Json payload);

// `url` followed by "?" and the query pairs, each value percent-encoded, so a task id from a peer
// cannot add parameters or change the path.
QString withQuery(const QString &url, const QList<std::pair<QString, QString>> &pairs);

} // namespace TaskRequests
