#pragma once

// What a back press from the native side consults: the window's router and its loading overlay.
class BackNavigator {
public:
    virtual ~BackNavigator() = default;

    // Whether any route has been opened through the router yet.
    virtual bool hasOpenedRoute() const = 0;
    // Whether the loading overlay is showing.
    virtual bool isLoadingShowing() const = 0;
    virtual bool canPop() const = 0;
    // Goes back one route.
    virtual void pop() = 0;
};
