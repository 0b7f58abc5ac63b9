#pragma once

#include <QString>

#include <optional>

// The address of an engine's web service as the user typed it, and the service it names. Two
// texts that differ only in ways no server sees (a trailing slash, the case of the scheme or host,
// the scheme's default port, a path) reach the same service.
namespace EngineHost {

// scheme://host[:port] of an absolute http or https address (the scheme's default port left
// out); nothing for any other text.
std::optional<QString> originOf(const QString &host);

// Whether both texts name the same service: the same origin, or for texts without one the same
// text once trimmed. An empty text names none.
bool sameService(const QString &a, const QString &b);

} // namespace EngineHost
