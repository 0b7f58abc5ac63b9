#pragma once

#include "core/json.h"

#include <QString>

#include <memory>
#include <optional>

enum class ViewStat { LOADING, INITED };

// The route a page was opened with.
struct RouteSettings {
    QString name;
    Json arguments;
};

// The base of every page state. A state is a value: the view renders it, the logic object changes
// its own copy and emits a clone so that the view rebuilds.
class IState {
public:
    virtual ~IState() = default;
    virtual std::unique_ptr<IState> clone() const = 0;

    ViewStat viewStat = ViewStat::LOADING;
    std::optional<RouteSettings> routeSettings;
};

// Gives a concrete state its clone() by copying every field.
template<typename Derived, typename Base = IState>
class StateBase : public Base {
public:
    std::unique_ptr<IState> clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived &>(*this));
    }
};
