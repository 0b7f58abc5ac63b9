#pragma once

#include <QString>

// Where the native side's reports about its splash advertisement go: the ad log reporter.
class AdSplashReporter {
public:
    virtual ~AdSplashReporter() = default;
    virtual void showADSplashViewLogCallback(const QString &text) = 0;
    virtual void showADSplashViewCallback(const QString &text) = 0;
};
