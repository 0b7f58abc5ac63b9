/*
 * Reads the inherited secret and leaves the comparison with a given one to RunSecret.
 */
#include "photoshop/event_secret.h"

#include "core/redactor.h"
#include "core/run_secret.h"

QByteArray EventSecret::fromEnvironment()
{
    const QByteArray secret = qgetenv(environmentVariable);
    // Registered before the return, ahead of any use by the caller.
    if (!secret.isEmpty())
        Redactor::addSecret(QString::fromLatin1(secret));
    return secret;
}

bool EventSecret::matches(const QByteArray &expected, const QByteArray &given)
{
    return RunSecret::matches(expected, given);
}
