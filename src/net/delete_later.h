#pragma once

#include <QObject>

// Deleter for the network objects held by a coroutine that resumes inside one of their own
// signals, where deleting them at once is not allowed: they go on a later turn of the loop.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
