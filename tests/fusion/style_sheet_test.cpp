// The style strip, the style sheet with its category bar and grid, on a shown window against the
// backend and CDN doubles.
#include "fusion_fixture.h"

#include "core/i18n.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_look.h"
#include "fusion/panel_grid_view.h"
#include "fusion/panel_listview.h"
#include "fusion/style_browser_ports.h"
#include "fusion/style_grid_box.h"
#include "fusion/style_tile.h"
#include "fusion/tag_tab_bar.h"
#include "hotkey/chord_relay.h"
#include "net/picture_downloads.h"
#include "platform/fake_native_channels.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/lists/staggered_grid.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/pictures/picture_view.h"
#include "ui/uix.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// The view's picture just covers it in device pixels: one side meets the view's, the other reaches
// at least as far.
testing::AssertionResult decodedForItsSize(const PictureView *view)
{
    const QSize picture = view->picture().size();
    const QSize box = (QSizeF(view->size()) * view->devicePixelRatioF()).toSize();
    if (picture.expandedTo(box) == picture && (picture.width() == box.width() || picture.height() == box.height()))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "a picture of " << picture.width() << "x" << picture.height()
                                       << " for a view of " << box.width() << "x" << box.height();
}

class StyleSheetTest : public FusionFixture {
protected:
    void SetUp() override
    {
        FusionFixture::SetUp();
        ValidHit::resetForTests();
        texts = TestSupport::freshTexts();
        window = std::make_unique<QWidget>();
        window->resize(1017, 720);
        window->show();
        uix = std::make_shared<UIX>([this] { return window.get(); }, texts);
        loader = std::make_shared<ImageLoaderX>(TestSupport::dataDir() + "/ImageCache", PictureDownloads::downloader(),
                                                [t = texts](const QString &asset) { return t->assetFile(asset); });
        StyleBrowserPorts::Parts parts;
        parts.uix = uix;
        parts.loader = loader;
        parts.texts = texts;
        parts.window = [this] { return window.get(); };
        parts.tellMainWindow = [this](const QString &method) { mainWindow.append(method); };
        sheetPorts = std::make_shared<StyleBrowserPorts>(parts);
    }
    void TearDown() override
    {
        bloc.reset();
        window.reset();
        TestSupport::settle();
        ValidHit::resetForTests();
        FusionFixture::TearDown();
    }

    // The bloc with the window's real sheet.
    void makeBrowser() { makeBloc(true, sheetPorts); }

    StyleGridBox *openSheet()
    {
        sendEvent(MoreStyleDialog{});
        if (!pumpUntil([this] { return sheetPorts->sheet() != nullptr && bloc->state().sheetOpen; }))
            return nullptr;
        return sheetPorts->sheet()->findChild<StyleGridBox *>();
    }

    // The grid's tiles once its category has loaded.
    QList<QWidget *> gridTiles(StyleGridBox *sheet)
    {
        QList<QWidget *> tiles;
        pumpUntil([&] {
            auto *grid = sheet->grid()->findChild<StaggeredGrid *>();
            if (!grid)
                return false;
            tiles.clear();
            for (int i = 1; i < grid->tileCount(); ++i)
                tiles.append(grid->tile(i));
            return !tiles.isEmpty();
        });
        return tiles;
    }

    void tap(QWidget *widget, QPoint at = {})
    {
        clock.advance(ValidHit::guardMs + 1);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
        TestSupport::drainEvents();
    }

    int styleRequests(const QString &tid) const
    {
        int count = 0;
        for (const RecordedRequest &request : backend->requests(QStringLiteral("api/editor/mixStyleList")))
            count += request.formValue(QStringLiteral("tid")) == tid ? 1 : 0;
        return count;
    }

    std::shared_ptr<I18N> texts;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<UIX> uix;
    std::shared_ptr<ImageLoaderX> loader;
    std::shared_ptr<StyleBrowserPorts> sheetPorts;
    QStringList mainWindow;
};

} // namespace

TEST_F(StyleSheetTest, theStripShowsTheFirstSevenPicturesAndFramesTheChosenOne)
{
    makeBrowser();
    PanelListview strip(*bloc, loader, texts, window.get());
    strip.resize(830, 104);
    strip.show();
    strip.render(bloc->state());
    const QList<StyleTile *> tiles = strip.pictureTiles();
    ASSERT_EQ(tiles.size(), PanelListview::shownPictures);
    // The initial style (the first picture) is framed, and only it.
    for (int i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i]->isSelected(), i == 0) << i;

    tap(tiles[3]->parentWidget());
    ASSERT_TRUE(pumpUntil([&] { return bloc->state().selectedStyleId == bloc->state().styleList.at(3).id; }));
    strip.render(bloc->state());
    for (int i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i]->isSelected(), i == 3) << i;
    // The thumbnails come from the CDN in the strip's size and are decoded at the tile's.
    ASSERT_TRUE(pumpUntil([&] { return tiles[3]->picture()->state() == PictureView::State::loaded; }));
    EXPECT_TRUE(decodedForItsSize(tiles[3]->picture()));
    const QList<RecordedRequest> fetched = cdn->requests();
    EXPECT_TRUE(std::any_of(fetched.begin(), fetched.end(), [](const RecordedRequest &request) {
        return request.rawQuery.contains("imageView2/1/w/82/h/82");
    }));
}

// A style list the backend does not give leaves no silent empty strip: a line between the custom
// and more tiles says so; tapped, it asks again, and the pictures take its place.
TEST_F(StyleSheetTest, aStyleListThatFailed_isSaidInTheStrip_andATapAsksForItAgain)
{
    backend->setFault(QStringLiteral("api/editor/mixStyleList"), BackendDouble::Fault::status500);
    makeBrowser();
    EXPECT_TRUE(bloc->state().styleListFailed);
    PanelListview strip(*bloc, loader, texts, window.get());
    strip.resize(830, 104);
    strip.show();
    QObject::connect(bloc.get(), &BlocBase::stateChanged, &strip, [&] { strip.render(bloc->state()); });
    strip.render(bloc->state());
    TestSupport::drainEvents();
    QWidget *notice = strip.failedNotice();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(strip.pictureTiles().isEmpty());
    const auto *text = notice->findChild<QLabel *>(QStringLiteral("styleListFailedText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), texts->text(LangKey::style_load_fail_retry));
    EXPECT_FALSE(text->text().isEmpty());
    // Whole, between the two tiles.
    EXPECT_GT(notice->geometry().left(), strip.customTile()->geometry().right());
    EXPECT_LT(notice->geometry().right(), strip.moreTile()->geometry().left());
    EXPECT_GE(notice->width(), text->sizeHint().width());

    const int asked = styleRequests(QStringLiteral("3"));
    backend->setFault(QStringLiteral("api/editor/mixStyleList"), BackendDouble::Fault::none);
    tap(notice);
    ASSERT_TRUE(pumpUntil([&] { return strip.pictureTiles().size() == PanelListview::shownPictures; }));
    EXPECT_EQ(styleRequests(QStringLiteral("3")), asked + 1);
    EXPECT_FALSE(bloc->state().styleListFailed);
    EXPECT_FALSE(notice->isVisible());
    // The first picture became the style, as at a start that had the list.
    EXPECT_TRUE(strip.pictureTiles().first()->isSelected());
}

TEST_F(StyleSheetTest, theMoreTileOpensTheSheetAndItsArrowFollowsTheSheet)
{
    makeBrowser();
    PanelListview strip(*bloc, loader, texts, window.get());
    strip.resize(830, 104);
    strip.show();
    QObject::connect(bloc.get(), &BlocBase::stateChanged, &strip, [&] { strip.render(bloc->state()); });
    strip.render(bloc->state());
    tap(strip.moreTile());
    ASSERT_TRUE(pumpUntil([&] { return sheetPorts->sheet() != nullptr && bloc->state().sheetOpen; }));
    auto *sheet = sheetPorts->sheet()->findChild<StyleGridBox *>();
    ASSERT_NE(sheet, nullptr);
    // The sheet covers the window: a press anywhere outside its box closes it, above it (where a
    // tool window's title bar lies), beside it and below it, and reaches nothing under it (the more
    // tile would open it again). A press on the box leaves it open.
    const QWidget *box = sheet->findChild<QWidget *>(QStringLiteral("styleBox"));
    ASSERT_NE(box, nullptr);
    const QRect boxArea(box->mapTo(window.get(), QPoint(0, 0)), box->size());
    const int width = window->width();
    const int height = window->height();
    const struct {
        const char *where;
        QPoint at;
        bool closes;
    } presses[] = {
        {"on the box", boxArea.topLeft() + QPoint(3, 3), false},
        {"at the window's top", QPoint(width / 2, 2), true},
        {"over the more tile", strip.moreTile()->mapTo(window.get(), strip.moreTile()->rect().center()), true},
        {"just above the box", QPoint(boxArea.center().x(), boxArea.top() - 3), true},
        {"left of the box", QPoint(boxArea.left() / 2, boxArea.center().y()), true},
        {"right of the box", QPoint((boxArea.right() + width) / 2, boxArea.center().y()), true},
        {"below the box", QPoint(boxArea.center().x(), (boxArea.bottom() + height) / 2), true},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.where);
        if (!sheetPorts->sheet()) {
            clock.advance(ValidHit::guardMs + 1);
            sendEvent(MoreStyleDialog{});
            ASSERT_TRUE(pumpUntil([&] { return bloc->state().sheetOpen && sheetPorts->sheet(); }));
        }
        clock.advance(ValidHit::guardMs + 1);
        // Through the window, which hands the press to whatever lies at that point.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, press.at);
        TestSupport::drainEvents();
        if (!press.closes) {
            EXPECT_NE(sheetPorts->sheet(), nullptr);
            continue;
        }
        ASSERT_TRUE(pumpUntil([&] { return !bloc->state().sheetOpen; }));
        TestSupport::drainEvents();
        EXPECT_EQ(sheetPorts->sheet(), nullptr);
        EXPECT_FALSE(bloc->state().sheetOpen);
    }
}

// The strip's pictures round their corners with soft edges at every scale, as the other tiles do:
// on a corner's arc lie pixels between the picture's white and the black ground, where a mask of
// whole pixels would leave steps of only white and black.
TEST_F(StyleSheetTest, theStripsPicturesRoundTheirCornersWithSoftEdges_atScales1And2)
{
    makeBrowser();
    PanelListview strip(*bloc, loader, texts, window.get());
    strip.resize(830, 104);
    strip.show();
    strip.render(bloc->state());
    StyleTile *tile = strip.pictureTiles().value(1);
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return tile->picture()->state() == PictureView::State::loaded; }));
    QImage white(tile->size() * 2, QImage::Format_RGB32);
    white.fill(Qt::white);
    tile->picture()->showPicture(white, 0);
    const QRect picture = tile->picture()->geometry();
    const double radius = FusionLook::px(4);
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        QImage shot((QSizeF(tile->size()) * scale).toSize(), QImage::Format_RGB32);
        shot.setDevicePixelRatio(scale);
        shot.fill(Qt::black);
        tile->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // The picture's four corners, each a square of the radius in the shot's pixels, walked
        // from the corner inwards.
        const int reach = int(std::ceil(radius * scale));
        const QRect inShot((QPointF(picture.topLeft()) * scale).toPoint(), (QSizeF(picture.size()) * scale).toSize());
        const std::pair<QPoint, QPoint> corners[] = {
            {inShot.topLeft(), {1, 1}},
            {inShot.topRight(), {-1, 1}},
            {inShot.bottomLeft(), {1, -1}},
            {inShot.bottomRight(), {-1, -1}},
        };
        for (const auto &[corner, inwards] : corners) {
            SCOPED_TRACE(testing::Message() << "corner at " << corner.x() << "," << corner.y());
            int soft = 0;
            for (int y = 0; y < reach; ++y) {
                for (int x = 0; x < reach; ++x) {
                    const int grey = qGray(shot.pixel(corner + QPoint(x * inwards.x(), y * inwards.y())));
                    soft += grey > 16 && grey < 240 ? 1 : 0;
                }
            }
            // The corner pixel lies almost wholly outside the arc.
            EXPECT_LT(qGray(shot.pixel(corner)), 64) << "the corner is not rounded";
            EXPECT_EQ(qGray(shot.pixel(corner + reach * inwards)), 255);
            EXPECT_GE(soft, reach) << "the corner's edge is stair-stepped";
        }
    }
}

TEST_F(StyleSheetTest, aCategoryTabAsksForItsOwnIdOnceAndThenComesFromTheCache)
{
    makeBrowser();
    StyleGridBox *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    TagTabBar *bar = sheet->tabBar();
    ASSERT_TRUE(bar->isVisible());
    // The first category came with the start.
    EXPECT_EQ(gridTiles(sheet).size(), 10);
    EXPECT_EQ(styleRequests("3"), 1);

    tap(bar, bar->tabRect(1).center());
    ASSERT_TRUE(pumpUntil([&] { return gridTiles(sheet).size() == 3; }));
    EXPECT_EQ(styleRequests("7"), 1);
    EXPECT_EQ(bloc->state().categoryIndex, 1);

    tap(bar, bar->tabRect(0).center());
    ASSERT_TRUE(pumpUntil([&] { return gridTiles(sheet).size() == 10; }));
    tap(bar, bar->tabRect(1).center());
    ASSERT_TRUE(pumpUntil([&] { return gridTiles(sheet).size() == 3; }));
    tap(bar, bar->tabRect(2).center());
    ASSERT_TRUE(pumpUntil([&] { return gridTiles(sheet).size() == 4; }));
    EXPECT_EQ(styleRequests("7"), 1);
    EXPECT_EQ(styleRequests("3"), 1);
    EXPECT_EQ(styleRequests("12"), 1);
    // No tab position was ever sent as a category.
    EXPECT_EQ(styleRequests("0") + styleRequests("1") + styleRequests("2"), 0);
}

TEST_F(StyleSheetTest, aGridPictureIsChosenFramedAndClosesTheSheetWhichReopensOnItsCategory)
{
    makeBrowser();
    StyleGridBox *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    tap(sheet->tabBar(), sheet->tabBar()->tabRect(1).center());
    ASSERT_TRUE(pumpUntil([&] { return gridTiles(sheet).size() == 3; }));
    // The picture whose name has a blank and Chinese characters, through its encoded address.
    QWidget *tile = gridTiles(sheet).at(1);
    auto *styleTile = tile->findChild<StyleTile *>();
    ASSERT_TRUE(pumpUntil([&] { return styleTile->picture()->state() == PictureView::State::loaded; }));
    EXPECT_TRUE(decodedForItsSize(styleTile->picture()));
    tap(tile);
    ASSERT_TRUE(pumpUntil([&] { return !bloc->state().sheetOpen; }));
    EXPECT_EQ(bloc->state().selectedStyle.img, QStringLiteral("水彩 晨雾.png"));
    EXPECT_EQ(bloc->state().selectedStyleUrl, cdn->url(QStringLiteral("mix_style/%E6%B0%B4%E5%BD%A9%20%E6%99%A8%E9%9B%BE.png?v=2")));
    EXPECT_DOUBLE_EQ(styles->weight.value_or(0), 1.2);

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tabBar()->selected(), 1);
    const QList<QWidget *> tiles = gridTiles(sheet);
    ASSERT_EQ(tiles.size(), 3);
    for (int i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i]->findChild<StyleTile *>()->isSelected(), i == 1) << i;
}

// Esc over the open sheet closes the sheet alone, as over an open list: the window's Esc hot key
// (which closes the tool window) does not hear it, whether the sheet itself or a control in it has
// the keyboard. With the sheet gone, the next Esc is the window's.
TEST_F(StyleSheetTest, escOverTheOpenSheet_closesTheSheetOnly_andTheNextEscIsTheWindows)
{
    makeBrowser();
    ChordRelay relay(std::make_shared<FakeMethodChannel>(QStringLiteral("chord_relay")), LogicalKeyboard());
    int windowEscapes = 0;
    TestSupport::runTask(relay.registerHotKey(HotKey(KeyCode::escape, std::nullopt, QStringLiteral("close_dialog"),
                                                     HotKeyScope::inapp),
                                              [&windowEscapes](const HotKey &) { ++windowEscapes; }));
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "a control of the sheet has the keyboard" : "the sheet has the keyboard");
        clock.advance(ValidHit::guardMs + 1);
        StyleGridBox *sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        if (inside) {
            QWidget *grid = sheet->grid();
            grid->setFocusPolicy(Qt::StrongFocus);
            grid->setFocus();
        }
        ASSERT_TRUE(sheetPorts->sheet()->isAncestorOf(QApplication::focusWidget())
                    || sheetPorts->sheet() == QApplication::focusWidget());
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(pumpUntil([&] { return !bloc->state().sheetOpen; })) << "Esc left the sheet open";
        EXPECT_EQ(sheetPorts->sheet(), nullptr);
        EXPECT_EQ(windowEscapes, 0) << "the window's Esc acted with the sheet";

        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        EXPECT_EQ(windowEscapes, 1) << "the Esc after the sheet did not reach the window";
        windowEscapes = 0;
    }
}

TEST_F(StyleSheetTest, theCategoryBarIsAsWideAsItsNamesAndMarksTheSelectedTabUnderItsLabel)
{
    const auto type = [](const char *name) { return MixType{QString::fromUtf8(name), 1}; };
    const std::pair<QList<MixType>, double> widths[] = {
        {{}, 0},
        {{type("油画"), type("水彩")}, 72},
        {{type("油画"), type("赛博朋克风")}, 286},
        {{type("abc"), type("ab"), type("a")}, 322},
    };
    for (const auto &[categories, width] : widths)
        EXPECT_EQ(TagTabBar::getWidth(categories), width);

    QList<int> tapped;
    TagTabBar bar({type("油画"), type("赛博朋克风")}, 1, [&](int index) { tapped.append(index); });
    bar.resize(400, bar.height());
    QImage shown(bar.size(), QImage::Format_ARGB32);
    shown.fill(Qt::black);
    bar.render(&shown);
    const QRectF tab = bar.tabRect(1);
    const QRectF mark = bar.indicator().barFor(tab);
    EXPECT_DOUBLE_EQ(mark.width(), tab.width() / 2);
    EXPECT_DOUBLE_EQ(mark.center().x(), tab.center().x());
    EXPECT_DOUBLE_EQ(mark.bottom(), tab.bottom());
    // Cyan at its left end, blue at its right, nothing under the other tab.
    const QColor left = shown.pixelColor(int(mark.left() + 3), int(mark.center().y()));
    const QColor right = shown.pixelColor(int(mark.right() - 3), int(mark.center().y()));
    EXPECT_GT(left.green(), left.red() + 150);
    EXPECT_GT(right.blue(), right.green() + 80);
    const QRectF other = bar.indicator().barFor(bar.tabRect(0));
    EXPECT_EQ(shown.pixelColor(int(other.center().x()), int(other.center().y())), QColor(Qt::black));

    bar.show();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(0).center());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(0).center());
    EXPECT_EQ(tapped, (QList<int>{0, 0}));
    // Without categories there is no bar.
    TagTabBar empty({}, 0, {});
    EXPECT_EQ(empty.height(), 0);
}

namespace {

// The largest step of grey between two neighbouring pixels in `area` (fractions of a shot's
// sides): where an icon is drawn from as many pixels as the display has, its edges step from dark
// to light in one pixel; drawn smoothly enlarged from fewer, each edge is spread over two.
int sharpestStep(const QImage &shot, const QRectF &area)
{
    int sharpest = 0;
    const QRect within(int(shot.width() * area.left()), int(shot.height() * area.top()), int(shot.width() * area.width()),
                       int(shot.height() * area.height()));
    for (int y = within.top(); y < within.bottom(); ++y) {
        for (int x = within.left(); x < within.right(); ++x) {
            const int here = qGray(shot.pixel(x, y));
            sharpest = std::max({sharpest, std::abs(here - qGray(shot.pixel(x + 1, y))),
                                 std::abs(here - qGray(shot.pixel(x, y + 1)))});
        }
    }
    return sharpest;
}

// Whether every 2 x 2 block of pixels in `area` is of one colour: a picture of half the pixels
// drawn enlarged without smoothing.
bool inBlocksOfTwo(const QImage &shot, const QRectF &area)
{
    const QRect within(int(shot.width() * area.left()) & ~1, int(shot.height() * area.top()) & ~1,
                       int(shot.width() * area.width()), int(shot.height() * area.height()));
    for (int y = within.top(); y + 1 < within.bottom(); y += 2) {
        for (int x = within.left(); x + 1 < within.right(); x += 2) {
            const QRgb first = shot.pixel(x, y);
            if (shot.pixel(x + 1, y) != first || shot.pixel(x, y + 1) != first || shot.pixel(x + 1, y + 1) != first)
                return false;
        }
    }
    return true;
}

} // namespace

// The custom and more tiles' icons are drawn from the pixels of the display they show on: on one
// of two pixels per logical pixel their edges are as crisp as on one of one.
TEST_F(StyleSheetTest, theStripsTileIcons_areAsSharpAtScale2AsAtScale1)
{
    makeBrowser();
    PanelListview strip(*bloc, loader, texts, window.get());
    strip.resize(830, 104);
    strip.show();
    strip.render(bloc->state());
    TestSupport::drainEvents();
    for (QWidget *tile : {strip.customTile(), strip.moreTile()}) {
        SCOPED_TRACE(tile->objectName().toStdString());
        // The icon lies above the label, in the middle of the tile's upper part, inside its rounded
        // edges.
        const QRectF icon(0.25, 0.1, 0.5, 0.35);
        int step[3] = {};
        for (const int scale : {1, 2}) {
            QImage shot(tile->size() * scale, QImage::Format_RGB32);
            shot.setDevicePixelRatio(scale);
            shot.fill(Qt::black);
            tile->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
            step[scale] = sharpestStep(shot, icon);
            if (scale == 2)
                EXPECT_FALSE(inBlocksOfTwo(shot, icon)) << "the icon was enlarged from half the pixels";
        }
        EXPECT_GT(step[1], 100) << "no icon was drawn";
        EXPECT_GE(step[2], step[1] * 3 / 4) << "the icon's edges are soft at scale 2";
    }
}
