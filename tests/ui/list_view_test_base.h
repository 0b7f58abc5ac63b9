#pragma once

#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

#include <memory>

class I18N;
class QWidget;

// What the list tests share: a virtual clock for the page loads and the tap guard, the window's
// texts in simplified Chinese, and the design scale put back as it was after each case.
class ListViewTestBase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the clock and lets what fell due run.
    void advance(qint64 ms);
    // A click, with the window's tap guard open again for the next one.
    void tap(QWidget *target);

    VirtualTimerService clock;
    std::shared_ptr<I18N> texts;

private:
    double m_uiFactor = 1.0;
};
