#include "photoshop/event_secret.h"

#include "core/redactor.h"

#include <QRandomGenerator>

QByteArray EventSecret::createForThisRun()
{
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data() + raw.size()));
    const QByteArray secret = raw.toHex();
    qputenv(environmentVariable, secret);
    Redactor::addSecret(QString::fromLatin1(secret));
    return secret;
}

QByteArray EventSecret::fromEnvironment()
{
    const QByteArray secret = qgetenv(environmentVariable);
    if (!secret.isEmpty())
        Redactor::addSecret(QString::fromLatin1(secret));
    return secret;
}

bool EventSecret::matches(const QByteArray &expected, const QByteArray &given)
{
    if (expected.isEmpty() || expected.size() != given.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return difference == 0;
}
