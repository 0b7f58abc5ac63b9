#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

// An outgoing bridge message: the native operation, its parameters as JSON text, and the ids of
// the callbacks its replies go to.
struct Message {
    QString callNativeMethod;
    QStringList nativeCallbackMethod;
    QString callParams;
    bool urlEncoder = false;

    // The object sent on the message channel, keys in the order the native side reads them.
    Json toJson() const;
};
