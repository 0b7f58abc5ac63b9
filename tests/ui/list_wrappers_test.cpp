/*
 * Checks which widget each list state yields, and the sizes, colours, texts and retries of the
 * state pages, the loading views and the load-more footer. Tests that depend on scale set the
 * factor first, build the widget after it, and compare its geometry with design units converted
 * under the same factor. Colours are read from images the widgets are rendered into, within a
 * tolerance. Taps go through the base fixture, whose virtual clock moves past the tap guard after
 * each one, and its TearDown puts the changed factor back.
 */
#include "ui/controls/scale_tap.h"
#include "ui/lists/empty_state_widget.h"
#include "ui/lists/load_more_footer.h"
#include "ui/lists/super_list_view_wrapper.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/loading/loading_box.h"
#include "ui/loading/loading_page_wrapper.h"

#include "core/asset_x.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "ui/list_view_test_base.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The scales the pages are checked at: a 1920-wide display and one a quarter larger.
const double uiFactors[] = {1.0, 1.25};

// Call it after the factor is set, as the result follows the current scale. qRound takes halves
// away from zero, so 37.5 becomes 38 pixels.
int units(double n)
{
    return qRound(sd(n));
}

// The widget drawn on a transparent image, as the screen would show it.
QImage drawn(QWidget *widget)
{
    // The image has a pixel ratio of 1, so its pixels match widget coordinates. DrawChildren
    // without DrawWindowBackground leaves a pixel that no widget paints at alpha 0, which the
    // transparent loading style relies on.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The colour of the most opaque pixel: the dots' own colour, whatever fade they are in.
QColor strongestColour(const QImage &image)
{
    // Only a strictly higher alpha replaces the best, so the first of equally opaque pixels wins.
    // An image with nothing painted gives transparent back, which matches no opaque colour.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > best.alpha())
                best = c;
    return best;
}

// Each channel may differ by the tolerance: by default 0x53 against 0x55 passes and 0x53 against
// 0x57 does not. Alpha counts too, so a half-faded colour does not match its opaque form.
bool looksLike(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

class ListWrappersTest : public ListViewTestBase {
protected:
    // Resolves the expected file through the same texts object that the wrappers are built with.
    QString image(const QString &name) const { return texts->assetFile(AssetX::imagePath(name)); }
};

// Which of the two retry callbacks given to builder() a tap must run.
enum class Retry { none, empty, failed };

// One row of the state and scene table. `pictureUnits` is the label's size in design units, before
// scaling; the picture keeps its own proportions inside it.
struct PageCase {
    const char *label;
    SuperListState state;
    ListViewScene scene;
    QString picture;  // an image name, or empty for the ic_empty icon
    QSize pictureUnits;
    std::optional<LangKey> text;  // none: `fixedText`
    const char *fixedText;
    std::optional<LangKey> button;
    Retry runs;
};

TEST_F(ListWrappersTest, eachStateAndSceneGetsItsPicturePageTextButtonAndRetry)
{
    using S = SuperListState;
    using V = ListViewScene;
    // For empty data the scene picks the page, while the CONN_LIST error row expects just what the
    // default one does. A time-out runs the same retry as an error, not the one for empty data.
    const PageCase cases[] = {
        {"empty, default scene", S::EMPTY_DATA, V::DEFAULT, "loading_empty.png", {158, 144}, LangKey::content_empty, "",
         LangKey::refresh, Retry::empty},
        {"empty engine or hotkey list", S::EMPTY_DATA, V::CONN_LIST, "", {44, 44}, LangKey::empty_engine_list, "",
         std::nullopt, Retry::none},
        {"empty installations list", S::EMPTY_DATA, V::PHOTOSHOP_LIST, "", {44, 44}, LangKey::empty_photoshop_list,
         "", std::nullopt, Retry::none},
        {"empty style grid", S::EMPTY_DATA, V::MORE_STYLE, "", {44, 44}, std::nullopt, "加载超时", std::nullopt,
         Retry::none},
        {"error", S::ERROR, V::DEFAULT, "loading_error.png", {159, 190}, LangKey::now_error, "", LangKey::retry_load,
         Retry::failed},
        {"error, whatever the scene", S::ERROR, V::CONN_LIST, "loading_error.png", {159, 190}, LangKey::now_error, "",
         LangKey::retry_load, Retry::failed},
        {"time-out", S::TIMEOUT, V::MORE_STYLE, "loading_timeout.png", {193, 148}, LangKey::load_timeout, "",
         LangKey::retry_load, Retry::failed},
    };
    for (const double factor : uiFactors) {
        ScreenAdapter2::setUiFactor(factor);
        for (const PageCase &c : cases) {
            SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(factor));
            int emptyRetries = 0;
            int failRetries = 0;
            int grids = 0;
            // Declared after the counters that its callbacks refer to, so the page is destroyed
            // before them in each round.
            std::unique_ptr<QWidget> built(SuperListViewWrapper(texts).builder(
                c.state, [&] { ++grids; return new QWidget; }, [&] { ++emptyRetries; }, [&] { ++failRetries; },
                LoadingStyle{c.scene, std::nullopt}));
            auto *page = qobject_cast<EmptyStateWidget *>(built.get());
            // ASSERT leaves the whole test, not just this row, since the lines below would
            // dereference a null page.
            ASSERT_NE(page, nullptr);
            // A list without items to show must not have its grid built, not even to be thrown
            // away.
            EXPECT_EQ(grids, 0);

            auto *picture = qobject_cast<QLabel *>(page->picture());
            ASSERT_NE(picture, nullptr);
            const QSize size(units(c.pictureUnits.width()), units(c.pictureUnits.height()));
            EXPECT_EQ(picture->size(), size);
            const QString file = c.picture.isEmpty() ? texts->imgFile(LangImgKey::ic_empty) : image(c.picture);
            const QPixmap source(file);
            // A missing file would give a null expected image, which could equal an equally empty
            // label, so the test stops here instead.
            ASSERT_FALSE(source.isNull()) << file.toStdString();
            // Pixel for pixel the same as one scaling of the source. Keeping the ratio fits the
            // picture inside the size instead of filling it: a 100 by 100 source in 158 by 144
            // becomes 144 by 144.
            EXPECT_EQ(picture->pixmap().toImage(),
                      source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage());

            EXPECT_EQ(page->textLabel()->text(), c.text ? texts->text(*c.text) : QString::fromUtf8(c.fixedText));
            // Such a page must have no button at all, and with nothing to tap the retry counts are
            // left unchecked.
            if (!c.button) {
                EXPECT_EQ(page->button(), nullptr);
                continue;
            }
            ASSERT_NE(page->button(), nullptr);
            EXPECT_EQ(page->button()->child()->accessibleName(), texts->text(*c.button));
            tap(page->button());
            // Both counters are compared, so a tap that runs the wrong callback, or both, fails
            // too.
            EXPECT_EQ(emptyRetries, c.runs == Retry::empty ? 1 : 0);
            EXPECT_EQ(failRetries, c.runs == Retry::failed ? 1 : 0);
        }
    }
}

TEST_F(ListWrappersTest, aPageWithoutItsRetryActionDoesNothingWhenTapped)
{
    QStringList reports;
    // Errors that ErrorGuard reports during the taps are collected here, so an empty list means
    // that none was reported.
    ErrorGuard::setHandler([&](const QString &report) { reports << report; });
    for (const SuperListState state : {SuperListState::EMPTY_DATA, SuperListState::ERROR, SuperListState::TIMEOUT}) {
        std::unique_ptr<QWidget> built(SuperListViewWrapper(texts).builder(state, [] { return new QWidget; }, {}, {}, {}));
        auto *page = qobject_cast<EmptyStateWidget *>(built.get());
        ASSERT_NE(page, nullptr);
        // The button stays on the page even though both retry callbacks are empty.
        ASSERT_NE(page->button(), nullptr);
        tap(page->button());
    }
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(ListWrappersTest, aLoadingListShowsRedDotsOnTheStylesColourAndOnlyACompletedOneBuildsItsGrid)
{
    struct Case {
        const char *label;
        std::optional<QColor> style;
        QColor box;
    };
    // No colour and a transparent one are different cases: the first falls back to the default
    // grey, the second is a colour that was set and must stay see-through.
    const Case cases[] = {
        {"no colour", std::nullopt, QColor(0xFF535353)},
        {"transparent", QColor(Qt::transparent), QColor(Qt::transparent)},
        {"a colour of its own", QColor(0xFF224466), QColor(0xFF224466)},
    };
    for (const double factor : uiFactors) {
        ScreenAdapter2::setUiFactor(factor);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(factor));
            int grids = 0;
            std::unique_ptr<QWidget> built(SuperListViewWrapper(texts).builder(
                SuperListState::LOADING, [&] { ++grids; return new QWidget; }, {}, {},
                LoadingStyle{ListViewScene::DEFAULT, c.style}));
            auto *box = qobject_cast<LoadingBox *>(built.get());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(grids, 0);
            // The box is in no layout, so it is sized by hand, large enough that pixel (2, 2)
            // samples the background and not the dots.
            box->resize(400, 400);
            EXPECT_TRUE(looksLike(drawn(box).pixelColor(2, 2), c.box));
            EXPECT_EQ(box->dots()->size(), QSize(units(80), units(80)));
            EXPECT_TRUE(looksLike(strongestColour(drawn(box->dots())), QColor(0xFFFD4965)));
        }
    }
    int grids = 0;
    // Made outside the callback so that its address can be compared: the completed list must be
    // this very widget, not one wrapped around it. `built` then owns it.
    auto *grid = new QLabel(QStringLiteral("the items"));
    std::unique_ptr<QWidget> built(SuperListViewWrapper(texts).builder(
        SuperListState::COMPLETED, [&] { ++grids; return grid; }, {}, {}, {}));
    EXPECT_EQ(built.get(), grid);
    EXPECT_EQ(grids, 1);
}

TEST_F(ListWrappersTest, aStatePageCentresItsColumnWithTheGapsAndButtonOfItsDesign)
{
    for (const double factor : uiFactors) {
        ScreenAdapter2::setUiFactor(factor);
        SCOPED_TRACE(factor);
        std::unique_ptr<QWidget> built(
            SuperListViewWrapper(texts).builder(SuperListState::ERROR, [] { return new QWidget; }, {}, {}, {}));
        auto *page = qobject_cast<EmptyStateWidget *>(built.get());
        ASSERT_NE(page, nullptr);
        page->resize(700, 900);
        // The page is never shown, so the layout is run by hand; without this the geometries read
        // below could predate the resize.
        page->layout()->activate();
        const QRect picture = page->picture()->geometry();
        const QRect text = page->textLabel()->geometry();
        const QRect button = page->button()->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a picture
        // ending at row 99 and a text starting at row 120 leave 20 free rows.
        EXPECT_EQ(text.top() - picture.bottom() - 1, units(20));
        EXPECT_EQ(button.top() - text.bottom() - 1, units(40));
        EXPECT_EQ(button.size(), QSize(units(220), units(72)));
        // The space above the column equals the space below it, within a pixel because an odd
        // remainder cannot be halved: 399 free rows split into 199 and 200.
        EXPECT_NEAR(picture.top(), page->height() - 1 - button.bottom(), 1);
        EXPECT_NEAR(picture.center().x(), page->width() / 2, 1);
        EXPECT_NEAR(button.center().x(), page->width() / 2, 1);
        EXPECT_EQ(page->textLabel()->font().pixelSize(), units(16));

        const QImage image = drawn(page);
        EXPECT_TRUE(looksLike(image.pixelColor(3, 3), QColor(0xFF535353)));
        // The button's picture: the highlight gradient from its left end to its right end.
        const int row = button.center().y();
        const int inset = units(20);
        // The expected colour at x, each channel moving linearly with t from the left end's value
        // to the right end's. At 20 of 220 pixels t is about 0.09, so red is 4 + 0.09 * 86, about
        // 12.
        const auto along = [&](int x) {
            const double t = double(x - button.left()) / button.width();
            return QColor(qRound(0x04 + t * (0x5A - 0x04)), qRound(0xF1 + t * (0x87 - 0xF1)),
                          qRound(0xF4 + t * (0xFE - 0xF4)));
        };
        EXPECT_TRUE(looksLike(image.pixelColor(button.left() + inset, row), along(button.left() + inset), 8));
        EXPECT_TRUE(looksLike(image.pixelColor(button.right() - inset, row), along(button.right() - inset), 8));
    }
}

TEST_F(ListWrappersTest, aLoadingPageShowsOnlyTheAnimationAndKeepsItsContentForLater)
{
    for (const double factor : uiFactors) {
        ScreenAdapter2::setUiFactor(factor);
        SCOPED_TRACE(factor);
        auto *content = new QLabel(QStringLiteral("page content"));
        LoadingPageWrapper wrapper(content);
        wrapper.resize(500, 500);
        // isVisible() is true only if every ancestor is shown too, so without this the content
        // would count as hidden in either state.
        wrapper.show();
        EXPECT_TRUE(wrapper.loadingBox()->isVisible());
        EXPECT_FALSE(content->isVisible());
        // A loading page has its own smaller, blue dots, unlike the 80-unit red ones of a loading
        // list.
        EXPECT_EQ(wrapper.loadingBox()->dots()->size(), QSize(units(30), units(30)));
        EXPECT_TRUE(looksLike(strongestColour(drawn(wrapper.loadingBox()->dots())), QColor(0xFF39B0FA)));
        EXPECT_TRUE(looksLike(drawn(&wrapper).pixelColor(2, 2), QColor(0xFF535353)));

        wrapper.setViewStat(ViewStat::INITED);
        EXPECT_TRUE(content->isVisible());
        EXPECT_FALSE(wrapper.loadingBox()->isVisible());

        // Going back to loading hides the content without giving it up: child() still answers the
        // same widget.
        wrapper.setViewStat(ViewStat::LOADING);
        EXPECT_FALSE(content->isVisible());
        EXPECT_EQ(wrapper.child(), content);
    }
}

// What the footer holds in one status. No `text` means no label at all, and `tapRetries` tells
// whether a tap target exists, not merely whether a tap has an effect.
struct FooterCase {
    const char *label;
    RefreshController::LoadStatus status;
    std::optional<LangKey> text;
    bool dots;
    bool tapRetries;
};

TEST_F(ListWrappersTest, theFooterShowsTheLoadingStatusAndRetriesOnlyAFailure)
{
    using Status = RefreshController::LoadStatus;
    const FooterCase cases[] = {
        {"idle", Status::idle, std::nullopt, false, false},
        {"can load", Status::canLoading, LangKey::load_more, false, false},
        {"loading", Status::loading, LangKey::loading, true, false},
        {"no more", Status::noMore, LangKey::load_bottom, false, false},
        {"failed", Status::failed, LangKey::load_fail_retry, false, true},
    };
    for (const double factor : uiFactors) {
        ScreenAdapter2::setUiFactor(factor);
        for (const FooterCase &c : cases) {
            SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(factor));
            int retries = 0;
            LoadMoreFooter footer(c.status, texts, [&] { ++retries; });
            // Only the width is chosen here; the footer keeps the height it gave itself, which is
            // checked below.
            footer.resize(600, footer.height());
            footer.show();
            footer.layout()->activate();
            EXPECT_EQ(footer.height(), units(110));
            auto *dots = footer.findChild<HexagonDotsView *>();
            // findChild() finds hidden children as well, so null proves that no dots were built
            // for this status.
            EXPECT_EQ(dots != nullptr, c.dots);
            if (dots) {
                EXPECT_EQ(dots->size(), QSize(units(40), units(40)));
                EXPECT_TRUE(looksLike(strongestColour(drawn(dots)), Qt::white));
                // right() is the last column inside the dots, so one more is the first free
                // column, and the text starts 20 units after it.
                EXPECT_EQ(dots->geometry().right() + 1 + units(20), footer.text()->geometry().left());
            }
            if (!c.text) {
                EXPECT_EQ(footer.text(), nullptr);
                EXPECT_TRUE(footer.findChildren<QLabel *>().isEmpty());
                continue;
            }
            ASSERT_NE(footer.text(), nullptr);
            EXPECT_EQ(footer.text()->text(), texts->text(*c.text));
            EXPECT_EQ(footer.text()->font().pixelSize(), units(24));
            // Centred in the box above its bottom inset.
            const QRect text = footer.text()->geometry().translated(footer.text()->parentWidget()->mapTo(&footer, QPoint()));
            // With a height of 110 and an inset of 10 the middle lies at (110 - 10) / 2 = 50.
            EXPECT_NEAR(text.center().y(), (footer.height() - units(10)) / 2, 1);
            // While loading, the dots and the text are centred as a pair, so the middle is taken
            // between the left of the dots and the right of the text. 300 is half the footer's
            // width.
            EXPECT_NEAR(c.dots ? (dots->geometry().left() + text.right()) / 2 : text.center().x(), 300, 1);

            auto *tapTarget = footer.findChild<ScaleTap *>();
            EXPECT_EQ(tapTarget != nullptr, c.tapRetries);
            if (tapTarget) {
                tap(tapTarget);
                EXPECT_EQ(retries, 1);
            }
        }
    }
}

TEST(ListViewSceneTest, theTextFormNamesTheValue)
{
    const std::pair<ListViewScene, const char *> cases[] = {
        {ListViewScene::DEFAULT, "ListViewScene.DEFAULT"},
        {ListViewScene::CONN_LIST, "ListViewScene.CONN_LIST"},
        {ListViewScene::PHOTOSHOP_LIST, "ListViewScene.PHOTOSHOP_LIST"},
        {ListViewScene::MORE_STYLE, "ListViewScene.MORE_STYLE"},
    };
    for (const auto &[scene, text] : cases)
        EXPECT_EQ(toString(scene), QString::fromLatin1(text));
    // Catches an enumerator inserted before the last one; a swap among the earlier ones would
    // leave this value as it is.
    EXPECT_EQ(int(ListViewScene::MORE_STYLE), 3);
}

} // namespace
