#include "support/case_isolation.h"

#include "support/test_support.h"

#include "core/constants.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/service_registry.h"
#include "core/sp.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

CaseIsolation::CaseIsolation(QString root)
    : m_root(std::move(root))
{
}

void CaseIsolation::OnTestStart(const testing::TestInfo &)
{
    m_environment = QProcessEnvironment::systemEnvironment();
    m_subscriptions = EventBus::instance().activeSubscriptionCount();
    if (m_root.isEmpty())
        return;
    m_caseFolder = m_root + QStringLiteral("/case-") + QString::number(++m_cases);
    qputenv("PIXVANE_DATA_DIR", (m_caseFolder + QStringLiteral("/support")).toLocal8Bit());
    qputenv("PIXVANE_DOWNLOAD_DIR", (m_caseFolder + QStringLiteral("/downloads")).toLocal8Bit());
}

void CaseIsolation::OnTestEnd(const testing::TestInfo &)
{
    // Work the case queued (bus deliveries, deferred deletes, reply completions) runs now, while
    // its failures still count against this case.
    TestSupport::settle();

    // The process-wide state of the core, as a new process would find it. Services go first: one
    // that holds subscriptions must cancel them as it is destroyed.
    ServiceRegistry::instance().clearForTests();
    SP::closeForTests();
    Constants::resetForTests();
    ErrorGuard::resetHandler();

    const std::size_t left = EventBus::instance().activeSubscriptionCount();
    EXPECT_LE(left, m_subscriptions) << "the case left " << (left - m_subscriptions)
                                     << " bus subscription(s) behind; cancel them before the test ends";
    restoreEnvironment();
    if (!m_caseFolder.isEmpty())
        QDir(m_caseFolder).removeRecursively();
    m_caseFolder.clear();
}

void CaseIsolation::restoreEnvironment()
{
    const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
    for (const QString &name : now.keys()) {
        if (!m_environment.contains(name))
            qunsetenv(name.toLocal8Bit().constData());
    }
    for (const QString &name : m_environment.keys()) {
        const QString value = m_environment.value(name);
        if (!now.contains(name) || now.value(name) != value)
            qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit());
    }
}
