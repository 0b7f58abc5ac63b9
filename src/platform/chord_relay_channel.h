#pragma once

#include "platform/method_channel.h"

// The native side of the "chord_relay" channel over the process's global hot key service.
//   "register" {"keyCode": name or null, "modifiers": [names], "identifier", "scope"}: registers the
//   combination; answers {"held": bool, "hold": "held" | "taken" | "unsupported"}. A combination the
//   system cannot give is such an answer, never a failure; unknown names fail the call.
//   "probe" {"keyCode", "modifiers", ...}: whether the combination could be registered now, without
//   registering it; answers {"hold": "held" | "taken" | "unsupported"}.
//   "unregisterAll": drops every hot key of this process; answers null.
// Calls in: "onKeyDown" and "onKeyUp" {"identifier"} for each press and release of a held hot key.
class ChordRelayChannel : public MethodChannel {
public:
    static constexpr const char *channelName = "chord_relay";

    QString name() const override;
    QCoro::Task<Json> invokeMethod(QString method, Json arguments) override;
    void setMethodCallHandler(CallHandler handler) override;

private:
    CallHandler m_handler;
};
