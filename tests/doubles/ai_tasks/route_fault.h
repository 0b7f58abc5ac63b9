#pragma once

#include "http_double_server.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// The ways the task servers' routes fail on the wire, on demand. A fault either replaces the
// route's answer (the request is still recorded, but the task server does nothing with it) or,
// for the two that cut the body, spoils the answer the route made.
enum class RouteFault { none, stallBeforeHeaders, stallMidBody, dropMidBody, closeWithoutAnswer, status404, status500, notJson, emptyBody };

class RouteFaults {
public:
    // "none", "stall-before-headers", "stall-mid-body", "drop-mid-body", "close-without-answer",
    // "404", "500", "not-json", "empty-body"; anything else is none.
    static RouteFault fromName(const QString &name);

    // A fault for one route, or for every route with an empty name (which replaces the faults
    // set for single routes).
    void set(const QString &route, RouteFault fault);
    RouteFault of(const QString &route) const;

    // Answers `route` with `answer` from now on, whatever the request (none: the route's own
    // answer again). The request then changes nothing.
    void setAnswer(const QString &route, std::optional<HttpDoubleServer::Answer> answer);

    // The next `count` answers of `route` are made as usual (the request takes effect) but hold
    // their body after the headers until the server feeds it (HttpDoubleServer::feedHeld): a test
    // decides when the client hears what the server already did.
    void holdNext(const QString &route, int count = 1);

    // The answer of `route`: the one set for it; else `make`'s, spoilt by the route's fault, or
    // the fault's alone (then `make` is not called and the request changes nothing); held when a
    // hold of the route is due.
    HttpDoubleServer::Answer answer(const QString &route, const std::function<HttpDoubleServer::Answer()> &make);

    // Whether the fault leaves the route's own answer unused.
    static bool replacesAnswer(RouteFault fault);
    // The answer the fault gives (`made`: the route's own answer, or an empty one when replaced).
    static HttpDoubleServer::Answer apply(RouteFault fault, HttpDoubleServer::Answer made);

private:
    QHash<QString, RouteFault> m_faults;
    QHash<QString, HttpDoubleServer::Answer> m_answers;
    QHash<QString, int> m_holds;
    RouteFault m_all = RouteFault::none;
};
