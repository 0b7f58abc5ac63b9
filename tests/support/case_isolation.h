#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>

// Makes each test case start as if it had a process of its own, so a whole test program run as
// one process behaves as under ctest (one process per case): every case gets fresh data and
// download folders, finds the environment and the core's process-wide state (services,
// preferences, build settings, error handler) as a new process would, and fails when it leaves
// bus subscriptions behind (a subscriber that outlives its test runs on freed memory at the next
// event). State of higher modules (a module's own singletons) is reset by the fixtures using it.
class CaseIsolation : public testing::EmptyTestEventListener {
public:
    // `root` holds the cases' folders; empty: the folders come from outside and are left alone.
    explicit CaseIsolation(QString root);

    void OnTestStart(const testing::TestInfo &test) override;
    void OnTestEnd(const testing::TestInfo &test) override;

private:
    void restoreEnvironment();

    QString m_root;
    QString m_caseFolder;
    int m_cases = 0;
    QProcessEnvironment m_environment;
    std::size_t m_subscriptions = 0;
};
