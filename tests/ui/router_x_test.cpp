/*
 * Tests named routes and the page stack under them. RouterX is used through static calls: it turns
 * a route name into a page and passes navigation on to whichever RouteNavigator was set. The
 * navigator keeps the pages in a stack, fades new ones in and hides covered ones once the top is
 * opaque. The first tests build pages without a navigator, the middle ones join the two, and the
 * fade tests mostly use the navigator alone. Since the routes and the navigator are shared by the
 * whole process, they are reset around each test.
 */
#include "ui/window/route_navigator.h"
#include "ui/window/router_x.h"

#include "support/test_support.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class RouterXTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test may have left in the static state before the three routes
        // are set.
        RouterX::resetForTests();
        RouterX::setRoutePages({{QStringLiteral("splash"), [](const RouteSettings &) { return named("splash"); }},
                                {QStringLiteral("index"), [](const RouteSettings &) { return named("index"); }},
                                {QStringLiteral("login"), [](const RouteSettings &) { return named("login"); }}});
    }
    void TearDown() override
    {
        RouterX::resetForTests();
        // Lets pending deletions of pages run before the next test begins.
        TestSupport::settle();
    }

    // A bare page without a parent, known by its object name. Whoever receives it has to own it: a
    // unique_ptr in some tests, the navigator in others.
    static QWidget *named(const char *name)
    {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        return page;
    }
};

TEST_F(RouterXTest, unknownRoute_givesThePageNamingIt_andLeavesTheCurrentRouteAsItWas)
{
    // Without a navigator nobody takes over the page, so the test has to delete it.
    std::unique_ptr<QWidget> index(RouterX::generateRoute({QStringLiteral("index"), nullptr}));
    std::unique_ptr<QWidget> missing(RouterX::generateRoute({QStringLiteral("settings"), nullptr}));
    auto *label = qobject_cast<QLabel *>(missing.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "页面丢失了 settings");
    // The failed lookup must not replace the route that was found last.
    EXPECT_EQ(RouterX::currentSettings()->name.toStdString(), "index");
}

TEST_F(RouterXTest, foundRoute_isAnnouncedOnTheConsoleBetweenTwoDashedLines)
{
    testing::internal::CaptureStdout();
    std::unique_ptr<QWidget> page(RouterX::generateRoute({QStringLiteral("index"), nullptr}));
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string dashes(49, '-');
    EXPECT_EQ(printed, dashes + "\n----打开新页面:index--------------\n" + dashes + "\n");
    EXPECT_EQ(page->objectName().toStdString(), "index");
}

// A tool window has no navigator: each navigation fails with the text the callers know, as an
// exception their guard catches.
TEST_F(RouterXTest, navigationWithoutANavigator_failsWithItsText)
{
    const std::vector<std::pair<const char *, std::function<void()>>> calls{
        {"pushNamed", [] { RouterX::pushNamed(QStringLiteral("index")); }},
        {"pushReplacementNamed", [] { RouterX::pushReplacementNamed(QStringLiteral("login")); }},
        {"pop", [] { RouterX::pop(); }},
        {"checkCanPop", [] { RouterX::checkCanPop(); }},
    };
    for (const auto &[name, call] : calls) {
        try {
            call();
            // Reached when nothing was thrown. It records the failure without leaving the test, so
            // the remaining calls are still tried.
            ADD_FAILURE() << name << " did not fail";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "please set globalNavigatorKey") << name;
        }
    }
}

TEST_F(RouterXTest, pushKeepsTheSplashBelow_replaceSwapsTheTop_andTheBottomCannotBePopped)
{
    RouteNavigator navigator;
    navigator.resize(300, 500);
    RouterX::setNavigator(&navigator);
    // The bottom page is pushed on the navigator directly; with a depth of 1 there is nothing to
    // go back to.
    navigator.push(RouterX::generateRoute({QStringLiteral("splash"), nullptr}));
    EXPECT_FALSE(RouterX::checkCanPop());

    RouterX::pushNamed(QStringLiteral("index"));
    ASSERT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.top()->objectName().toStdString(), "index");
    EXPECT_EQ(navigator.top()->geometry(), navigator.rect());
    EXPECT_TRUE(RouterX::checkCanPop());

    // Becomes null when the page is deleted, which shows that a replacement destroys the old page.
    // The deletion may come later, hence the settle() before the check.
    QPointer<QWidget> index = navigator.top();
    RouterX::pushReplacementNamed(QStringLiteral("login"));
    ASSERT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.top()->objectName().toStdString(), "login");
    TestSupport::settle();
    EXPECT_TRUE(index.isNull());

    RouterX::pop();
    // The first pop goes from depth 2 to 1; this second one finds just the bottom page and leaves
    // it there.
    RouterX::pop();
    ASSERT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.top()->objectName().toStdString(), "splash");
}

TEST_F(RouterXTest, pushedPageFadesInFromATenth_theFirstPageShowsAtOnce)
{
    RouteNavigator navigator;
    navigator.resize(300, 500);
    navigator.push(named("splash"));
    // There is nothing below the first page to fade over, so it gets no opacity effect.
    EXPECT_EQ(navigator.top()->graphicsEffect(), nullptr);

    navigator.push(named("index"));
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(navigator.top()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // The fade starts at 0.1; the tolerance allows for a first small step of the animation.
    EXPECT_NEAR(effect->opacity(), 0.1, 0.02);
    QWidget *top = navigator.top();
    // The effect is taken off when the fade ends. The 30000 is an upper limit for slow machines,
    // as the wait ends once the condition holds.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return top->graphicsEffect() == nullptr; }, 30000));
}

// A shown navigator with the splash at the bottom and a second page fading in over it.
struct FadingStack {
    RouteNavigator navigator;
    // Attached before the first push. The first page shows without a fade and gives no signal, so
    // a count of 1 stands for the second page.
    QSignalSpy settled{&navigator, &RouteNavigator::settled};
    QWidget *splash = new QWidget;
    QWidget *second = new QWidget;

    FadingStack()
    {
        navigator.resize(300, 500);
        navigator.show();
        navigator.push(splash);
        navigator.push(second);
    }
};

// Covered pages paint nothing and may drop what only their drawing needs, so they are hidden, but
// only once the page above is opaque: a pushed page fades in over the page below. A replacement
// fades in over the plain background of the page it replaces: the page below stays covered and the
// replaced page goes (no splash or login form shows through the main page as it comes).
TEST_F(RouterXTest, coveredPagesHideOnceTheTopHasFadedIn_andShowWhenUncovered)
{
    FadingStack stack;
    // isHidden() tells whether the page itself was hidden, whatever the state of its parents.
    EXPECT_FALSE(stack.splash->isHidden()) << "the fade needs the page below";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return stack.settled.count() == 1; }, 30000));
    EXPECT_EQ(stack.settled.at(0).at(0).value<QWidget *>(), stack.second);
    EXPECT_TRUE(stack.splash->isHidden());
    EXPECT_TRUE(stack.second->isVisible());

    QPalette colours = stack.second->palette();
    // A colour set by hand, so that finding it on the backdrop proves it was taken from the
    // replaced page.
    colours.setColor(QPalette::Window, QColor(0x42, 0x42, 0x42));
    stack.second->setPalette(colours);
    const QPointer<QWidget> replaced = stack.second;
    stack.navigator.replaceTop(named("login"));
    TestSupport::settle();
    EXPECT_TRUE(stack.splash->isHidden()) << "the replacement fades in over the replaced page's background";
    // The old page is already gone while the fade still runs; its background lives on in the
    // backdrop alone.
    EXPECT_TRUE(replaced.isNull());
    auto *backdrop = stack.navigator.findChild<QWidget *>(QStringLiteral("routeBackdrop"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->isVisible());
    EXPECT_EQ(backdrop->geometry(), stack.navigator.rect());
    EXPECT_EQ(backdrop->palette().color(QPalette::Window), QColor(0x42, 0x42, 0x42));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return stack.settled.count() == 2; }, 30000));
    EXPECT_TRUE(stack.splash->isHidden());
    // The backdrop goes with the end of the fade, when the new page covers everything by itself.
    EXPECT_EQ(stack.navigator.findChild<QWidget *>(QStringLiteral("routeBackdrop")), nullptr);

    stack.navigator.pop();
    // Uncovering needs no fade: the page below is visible as soon as pop() returns.
    EXPECT_TRUE(stack.splash->isVisible());
}

// A page pushed while the one below still fades in: the first fade ends under a new top and
// hides nothing; the last one hides both pages below it.
TEST_F(RouterXTest, pushDuringAFade_onlyTheLastTopCovers)
{
    FadingStack stack;
    // The condition never holds, so this simply lets half the fade time pass with events running.
    TestSupport::waitUntil([] { return false; }, RouteNavigator::fadeMs / 2);
    QWidget *third = named("index");
    stack.navigator.push(third);
    // The second page's fade began earlier and ends first. It is no longer the top, so nothing may
    // be hidden: the third page is still partly transparent.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return stack.second->graphicsEffect() == nullptr; }, 30000));
    EXPECT_FALSE(stack.splash->isHidden());
    EXPECT_FALSE(stack.second->isHidden());
    // One signal for two fades: the one that ended under a new top sent none.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return stack.settled.count() == 1; }, 30000));
    EXPECT_EQ(stack.settled.at(0).at(0).value<QWidget *>(), third);
    EXPECT_TRUE(stack.splash->isHidden());
    EXPECT_TRUE(stack.second->isHidden());
}

TEST_F(RouterXTest, destroyedNavigator_isForgotten)
{
    {
        // The inner block destroys the navigator while RouterX still has it set.
        RouteNavigator navigator;
        RouterX::setNavigator(&navigator);
        navigator.push(named("splash"));
    }
    EXPECT_EQ(RouterX::navigator(), nullptr);
    // With the pointer cleared, navigation fails as if no navigator had ever been set, instead of
    // reaching a destroyed object.
    EXPECT_THROW(RouterX::pushNamed(QStringLiteral("index")), std::runtime_error);
}

} // namespace
