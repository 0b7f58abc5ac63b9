/*
 * The word is stored before the signal, so a resumed waiter reads it.
 */
#include "support/test_gate.h"

#include <qcoro/qcorosignal.h>

void TestGate::open(const QString &word)
{
    m_word = word;
    emit opened();
}

QCoro::Task<> TestGate::pass()
{
    co_await qCoro(this, &TestGate::opened);
}

#include "moc_test_gate.cpp"
