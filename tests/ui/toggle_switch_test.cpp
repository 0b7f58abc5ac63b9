#include "support/test_support.h"
#include "ui/controls/toggle_switch.h"
#include "ui/controls/valid_hit.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

void click(QWidget *widget, QPoint at)
{
    ValidHit::resetForTests();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

} // namespace

// A click flips the switch, tells the owner, and slides the knob to its end; the owner's own
// setting moves it without telling.
TEST(ToggleSwitch, clickFlipsAndTells_ownerSettingMovesWithoutTelling)
{
    std::vector<bool> told;
    ToggleSwitch toggle(QSize(50, 20), false, [&](bool on) { told.push_back(on); });
    toggle.show();
    EXPECT_EQ(toggle.knobPosition(), 0.0);

    click(&toggle, toggle.rect().center());
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return toggle.knobPosition() == 1.0; }));

    toggle.setOn(false);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return toggle.knobPosition() == 0.0; }));
    ValidHit::resetForTests();
}

// A press that is let go outside the switch changes nothing.
TEST(ToggleSwitch, pressReleasedOutside_changesNothing)
{
    std::vector<bool> told;
    ToggleSwitch toggle(QSize(50, 20), true, [&](bool on) { told.push_back(on); });
    toggle.show();
    ValidHit::resetForTests();
    QTest::mousePress(&toggle, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&toggle, Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(told.empty());
    ValidHit::resetForTests();
}
