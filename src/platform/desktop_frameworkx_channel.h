#pragma once

#include "platform/method_channel.h"

#include <QStringList>

// The desktop side of the "frameworkx" channel.
//   "launchApplication" {"path"}: starts the application at the path, detached and without a
//   shell (macOS: the application of that name, through "open -a"); answers its process id as
//   text, fails when it cannot be started.
//   "isProcessRunning": answers "1" when a process of one of the names given runs, else "0".
class DesktopFrameworkxChannel : public MethodChannel {
public:
    explicit DesktopFrameworkxChannel(QStringList processNames);

    // The process names of Photoshop; PIXVANE_PS_PROCESS (names separated by commas) replaces
    // them, so that the demo's plug-in simulator counts as Photoshop.
    static QStringList photoshopProcessNames();

    QString name() const override;
    QCoro::Task<Json> invokeMethod(QString method, Json arguments) override;
    void setMethodCallHandler(CallHandler handler) override;

private:
    QCoro::Task<Json> launchApplication(const Json &arguments);
    QCoro::Task<Json> isProcessRunning();

    QStringList m_processNames;
    CallHandler m_handler;
};
