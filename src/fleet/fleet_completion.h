#pragma once

#include "core/json.h"
#include "fleet/fleet_error.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// A result that arrives later: the answer of a request, the hello of a starting window. Any number
// of coroutines may wait for it; it settles once.
class FleetCompletion : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<FleetCompletion> create();

    void resolve(Json value);
    void fail(const FleetError &error);
    bool isSettled() const { return m_settled; }

    // The value, or the FleetError it failed with. Holds the completion alive while waiting.
    static QCoro::Task<Json> wait(std::shared_ptr<FleetCompletion> completion);

signals:
    void settled();

private:
    bool m_settled = false;
    Json m_value;
    std::optional<FleetError> m_error;
};
