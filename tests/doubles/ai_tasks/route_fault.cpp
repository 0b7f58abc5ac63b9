/*
 * Decides what a route sends back when a test wants it to misbehave. answer() takes the steps in a
 * fixed order: a preset answer wins outright, then the route's fault replaces or spoils the normal
 * answer, and last a pending hold delays it. A fault set for one route takes precedence over the
 * one for all routes. Answers whose body is made later are wrapped rather than changed, so the
 * stall lands on the finished answer.
 */
#include "route_fault.h"

RouteFault RouteFaults::fromName(const QString &name)
{
    static const QHash<QString, RouteFault> names{
        {QStringLiteral("none"), RouteFault::none},
        {QStringLiteral("stall-before-headers"), RouteFault::stallBeforeHeaders},
        {QStringLiteral("stall-mid-body"), RouteFault::stallMidBody},
        {QStringLiteral("drop-mid-body"), RouteFault::dropMidBody},
        {QStringLiteral("close-without-answer"), RouteFault::closeWithoutAnswer},
        {QStringLiteral("404"), RouteFault::status404},
        {QStringLiteral("500"), RouteFault::status500},
        {QStringLiteral("not-json"), RouteFault::notJson},
        {QStringLiteral("empty-body"), RouteFault::emptyBody},
    };
    return names.value(name, RouteFault::none);
}

void RouteFaults::set(const QString &route, RouteFault fault)
{
    // The single faults must be cleared, or of() would go on preferring them to the new common
    // one.
    if (route.isEmpty()) {
        m_faults.clear();
        m_all = fault;
    }
    else
        m_faults.insert(route, fault);
}

RouteFault RouteFaults::of(const QString &route) const
{
    // A stored `none` counts as an entry: after set("", status500) and set(route, none), that
    // route works while the others answer 500.
    return m_faults.value(route, m_all);
}

void RouteFaults::setAnswer(const QString &route, std::optional<HttpDoubleServer::Answer> answer)
{
    if (answer)
        m_answers.insert(route, std::move(*answer));
    else
        m_answers.remove(route);
}

void RouteFaults::holdNext(const QString &route, int count)
{
    // Holds add up: 1 and then 2 more hold the next three answers.
    m_holds[route] += count;
}

HttpDoubleServer::Answer RouteFaults::answer(const QString &route, const std::function<HttpDoubleServer::Answer()> &make)
{
    const auto set = m_answers.constFind(route);
    // Returns before `make` and before the hold count, so a preset answer neither touches the
    // tasks nor uses up a hold.
    if (set != m_answers.constEnd())
        return *set;
    const RouteFault fault = of(route);
    HttpDoubleServer::Answer made = apply(fault, replacesAnswer(fault) ? HttpDoubleServer::Answer{} : make());
    const auto hold = m_holds.find(route);
    if (hold == m_holds.end())
        return made;
    // The entry goes when its count reaches 0, so a count of 2 holds two answers and the third
    // finds no entry. Counts must therefore be positive.
    if (--*hold == 0)
        m_holds.erase(hold);
    if (made.later) {
        // The old function is moved into the closure before the assignment replaces it. Held
        // overrides a stall set by the fault.
        made.later = [make = std::move(made.later)] {
            HttpDoubleServer::Answer answer = make();
            answer.stall = HttpDoubleServer::Stall::held;
            return answer;
        };
    } else {
        made.stall = HttpDoubleServer::Stall::held;
    }
    return made;
}

bool RouteFaults::replacesAnswer(RouteFault fault)
{
    // The two faults that cut the body need a real body to cut, so for them the route still does
    // its work.
    return fault != RouteFault::none && fault != RouteFault::stallMidBody && fault != RouteFault::dropMidBody;
}

HttpDoubleServer::Answer RouteFaults::apply(RouteFault fault, HttpDoubleServer::Answer made)
{
    using Answer = HttpDoubleServer::Answer;
    using Stall = HttpDoubleServer::Stall;
    switch (fault) {
    case RouteFault::none:
        return made;
    case RouteFault::stallMidBody:
    case RouteFault::dropMidBody: {
        const Stall stall = fault == RouteFault::stallMidBody ? Stall::midBody : Stall::closeMidBody;
        if (made.later) {
            // The body is made on a worker thread: cut it there.
            made.later = [make = std::move(made.later), stall] {
                Answer answer = make();
                answer.stall = stall;
                return answer;
            };
        } else {
            made.stall = stall;
        }
        return made;
    }
    case RouteFault::stallBeforeHeaders:
        return Answer{200, "application/json", {}, Stall::beforeHeaders};
    case RouteFault::closeWithoutAnswer:
        return Answer{200, "application/json", {}, Stall::closeWithoutAnswer};
    case RouteFault::status404:
        return Answer{404, "application/json", R"({"detail":"Not Found"})"};
    case RouteFault::status500:
        return Answer{500, "text/plain; charset=utf-8", "Internal Server Error"};
    case RouteFault::notJson:
        return Answer{200, "text/html", "<html><body>502 Bad Gateway</body></html>"};
    // Coming from answer(), `made` is a default Answer here, so the content type is the default
    // one.
    case RouteFault::emptyBody:
        return Answer{200, made.contentType, {}};
    }
    return made;
}
