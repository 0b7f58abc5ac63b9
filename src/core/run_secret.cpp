/*
 * Makes a random secret, registering it with the redactor before the caller can log it, and
 * compares secrets.
 */
#include "core/run_secret.h"

#include "core/redactor.h"

#include <QRandomGenerator>

QByteArray RunSecret::make()
{
    quint32 words[8];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    const QByteArray secret = QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
    Redactor::addSecret(QString::fromLatin1(secret));
    return secret;
}

bool RunSecret::matches(const QByteArray &expected, const QByteArray &given)
{
    if (expected.isEmpty() || expected.size() != given.size())
        return false;
    // Collects the differing bits of all byte pairs; one wrong byte anywhere leaves it nonzero,
    // without an early exit.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return difference == 0;
}
