/*
 * Checks that a page of a QStackedWidget is hidden, not rebuilt, while another is current: the
 * same line edit comes back with its text and its cursor.
 */
#include "ui/window/keep_alive_page.h"

#include <QLineEdit>
#include <QStackedWidget>

#include <gtest/gtest.h>

TEST(KeepAlivePage, aPageSwitchedAwayAndBackKeepsItsChildAndWhatWasTyped)
{
    QStackedWidget pages;
    auto *edit = new QLineEdit;
    auto *first = new KeepAlivePage(edit);
    pages.addWidget(first);
    pages.addWidget(new KeepAlivePage(new QWidget));
    pages.show();

    edit->setText(QStringLiteral("a castle at dusk"));
    // setText() leaves the cursor at the end, so position 2 shows up a reset.
    edit->setCursorPosition(2);
    pages.setCurrentIndex(1);
    EXPECT_FALSE(edit->isVisible());
    pages.setCurrentIndex(0);

    EXPECT_EQ(first->child(), edit);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("a castle at dusk"));
    EXPECT_EQ(edit->cursorPosition(), 2);
}
