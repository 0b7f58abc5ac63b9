// The engine connection dialog against the Stable Diffusion web service double: what it stores,
// what it refuses, and what the user sees.
#include "engine_window_fixture.h"

#include "core/i18n.h"
#include "core/json.h"
#include "engine/ai_engine_manager.h"
#include "enginewin/ai_conn_settings_page.h"
#include "enginewin/ai_conn_settings_view.h"
#include "enginewin/engine_cards.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "ui/controls/custom_dropdown.h"
#include "ui/controls/pill_button.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <cmath>

using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

class AiConnSettingsTest : public EngineWindowTest {
protected:
    // Opens the dialog for `entity` and lets its start finish.
    AiConnSettingsView *open(const AIEngineItemEntity &entity, bool isNew)
    {
        overlay = AiConnSettingsPage::open(std::make_shared<AIEngineItemEntity>(entity), isNew, dialogCollaborators());
        if (!overlay)
            return nullptr;
        auto *view = qobject_cast<AiConnSettingsView *>(overlay->view());
        waitUntil([view] { return view->bloc().state().viewStat == ViewStat::INITED; });
        return view;
    }
    bool dialogOpen() const { return overlay && !overlay->isClosed(); }
    // Types into an input as the user does, replacing what it held.
    static void type(QLineEdit *input, const QString &text)
    {
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, text);
    }

    QPointer<DialogOverlay> overlay;
};

// Holds the window's design scale at that of a display of `scale` for its lifetime.
class DisplayScale {
public:
    explicit DisplayScale(double scale)
        : m_factor(ScreenAdapter2::uiFactor())
    {
        ScreenAdapter2::setUiFactor(m_factor * scale / ScreenAdapter2::scale());
    }
    ~DisplayScale() { ScreenAdapter2::setUiFactor(m_factor); }

private:
    double m_factor;
};

// The extent of the light pixels (the text on the dark field) within `area` of `picture`.
QRect inked(const QImage &picture, const QRect &area)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (picture.pixelColor(x, y).lightness() > 0x60)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

} // namespace

TEST_F(AiConnSettingsTest, newEngine_connected_storesItFirstAndCurrent_withItsOwnFileHoldingTheOrigin)
{
    writeList({trialEntry(true)});
    AIEngineItemEntity fresh = AIEngineItemEntity::newDefEntity();
    AiConnSettingsView *view = open(fresh, true);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->hostInput()->text(), "http://127.0.0.1:7860");
    EXPECT_EQ(view->deleteButton(), nullptr);

    // Ideographs never reach the input, typed or pasted; what the user meant stays.
    type(view->hostInput(), server.baseUrl() + "/");
    view->hostInput()->insert(QStringLiteral("中文"));  // as a paste
    QTest::keyClicks(view->hostInput(), "sdapi/");
    EXPECT_EQ(view->hostInput()->text(), server.baseUrl() + "/sdapi/");
    type(view->nicknameInput(), "Studio box");
    tap(view->connectButton());

    ASSERT_TRUE(waitUntil([&] { return !dialogOpen() && !refreshes.empty(); }));
    EXPECT_EQ(sdModelRequests(), 1);
    const Json stored = storedList();
    ASSERT_EQ(stored["list"].size(), 2u);
    EXPECT_EQ(stored["list"][0].dump(), Json({{"id", fresh.id.toStdString()},
                                              {"engine", "stable_diffusion"},
                                              {"name", "Studio box"},
                                              {"curUse", true},
                                              {"stableDiffusionCfg", {{"host", (server.baseUrl() + "/sdapi/").toStdString()}}}})
                                            .dump());
    EXPECT_EQ(stored["list"][1]["id"], "-9");
    EXPECT_EQ(stored["list"][1]["curUse"], false);
    // The engine's own file keeps the service's origin, the entry the address as typed.
    QFile file(engineFile(fresh.id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json engineCfg = Json::parse(file.readAll().toStdString());
    EXPECT_EQ(engineCfg["stable_diffusion"]["host"], server.baseUrl().toStdString());
    EXPECT_EQ(toastText(), texts->text(LangKey::tip_conn_suc));
    ASSERT_EQ(link->usageEvents.size(), 1u);
    EXPECT_EQ(link->usageEvents[0], std::pair(QString("connection"), QString("success-ok")));
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_TRUE(connected[0].connected);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_FALSE(refreshes[0].fromUser);
}

// A new engine whose host names a service already in the list is refused before any test, however
// the address is written.
TEST_F(AiConnSettingsTest, newEngineForAStoredService_isRefusedWithoutATest_inEveryFormOfItsAddress)
{
    const QString base = server.baseUrl();  // http://127.0.0.1:<port>
    const struct {
        const char *name;
        QString stored;
        QString typed;
    } cases[] = {
        {"same text", base, base},
        {"trailing slash", base, base + "/"},
        {"upper-case scheme", base, base.toUpper()},
        {"host case", "http://Render.Example.com:8080", "http://render.example.COM:8080/"},
        {"default port written out", "http://render.example.com", "http://Render.Example.com:80/"},
        {"path after the port", base + "/", base + "/sdapi/v1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeList({trialEntry(false), sdEntry("31", c.stored, true)});
        const QByteArray before = Json(storedList()).dump().c_str();
        runTask(engines->getCurrent());
        AiConnSettingsView *view = open(AIEngineItemEntity::newDefEntity(), true);
        ASSERT_TRUE(view);
        type(view->hostInput(), c.typed);
        const int requests = sdModelRequests();
        tap(view->connectButton());
        EXPECT_EQ(toastText(), QString::fromUtf8(AiConnSettingsBloc::duplicateHostText));
        EXPECT_TRUE(dialogOpen());
        EXPECT_EQ(sdModelRequests(), requests);
        EXPECT_EQ(Json(storedList()).dump(), before.toStdString());
        runTask(uix->closeDialog());
        clock.advance(UIX::toastDisplayMs + UIX::centreToastDebounceMs);
        TestSupport::settle();
    }
}

// A test that fails keeps the dialog and everything stored as it was.
TEST_F(AiConnSettingsTest, failedTest_keepsTheDialogOpen_storesNothing_andTellsTheUser)
{
    writeList({trialEntry(true)});
    const std::string before = storedList().dump();
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::status500);
    AIEngineItemEntity fresh = AIEngineItemEntity::newDefEntity();
    AiConnSettingsView *view = open(fresh, true);
    ASSERT_TRUE(view);
    type(view->hostInput(), server.baseUrl());
    tap(view->connectButton());

    ASSERT_TRUE(waitUntil([&] { return !link->usageEvents.empty(); }));
    EXPECT_EQ(link->usageEvents[0], std::pair(QString("connection"), QString("fail-data is null")));
    EXPECT_EQ(toastText(), texts->text(LangKey::tip_conn_error));
    EXPECT_TRUE(dialogOpen());
    EXPECT_FALSE(view->connectButton()->busy());
    EXPECT_EQ(storedList().dump(), before);
    EXPECT_FALSE(QFile::exists(engineFile(fresh.id)));
    EXPECT_TRUE(refreshes.empty());
    EXPECT_TRUE(connected.empty());
}

// An existing entry that is not current, changed to another entry's host: accepted (only new
// entries are checked), kept in its place, made current, its file written.
TEST_F(AiConnSettingsTest, existingEntryChanged_replacesItInPlace_andMakesItCurrent)
{
    writeList({trialEntry(true), sdEntry("41", "http://10.0.0.9:7860", false, QString("Old")), sdEntry("42", server.baseUrl())});
    runTask(engines->getCurrent());
    AiConnSettingsView *view = open(sdEntry("41", "http://10.0.0.9:7860", false, QString("Old")), false);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->hostInput()->text(), "http://10.0.0.9:7860");
    EXPECT_EQ(view->nicknameInput()->text(), "Old");
    ASSERT_TRUE(view->deleteButton());
    type(view->hostInput(), server.baseUrl());
    tap(view->connectButton());

    ASSERT_TRUE(waitUntil([&] { return !dialogOpen(); }));
    const Json list = storedList()["list"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]["id"], "41");
    EXPECT_EQ(list[1]["name"], "Old");
    EXPECT_EQ(list[1]["curUse"], true);
    EXPECT_EQ(list[1]["stableDiffusionCfg"]["host"], server.baseUrl().toStdString());
    EXPECT_EQ(list[0]["curUse"], false);
    EXPECT_TRUE(QFile::exists(engineFile("41")));
}

// The test must reach the host the dialog shows, also when the entry's own file was written for
// another host (or is missing and would give the default one).
TEST_F(AiConnSettingsTest, existingEntryWithAStaleFile_isTestedAtTheHostItShows)
{
    writeList({sdEntry("43", server.baseUrl(), true)});
    QFile stale(engineFile("43"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(R"({"stable_diffusion":{"host":"http://127.0.0.1:9"},"advanceds":{}})");
    stale.close();
    AiConnSettingsView *view = open(sdEntry("43", server.baseUrl(), true), false);
    ASSERT_TRUE(view);
    tap(view->connectButton());
    ASSERT_TRUE(waitUntil([&] { return !dialogOpen(); }));
    EXPECT_EQ(sdModelRequests(), 1);
    EXPECT_EQ(toastText(), texts->text(LangKey::tip_conn_suc));
}

// Deleting asks first (after the dialog closed); the current entry's removal makes the new head
// current and takes its file away.
TEST_F(AiConnSettingsTest, deleteConfirmed_removesTheEntryAndItsFile_theHeadBecomesCurrent)
{
    writeList({trialEntry(false), sdEntry("51", server.baseUrl(), true)});
    QFile file(engineFile("51"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    runTask(engines->getCurrent());
    AiConnSettingsView *view = open(sdEntry("51", server.baseUrl(), true), false);
    ASSERT_TRUE(view);
    tap(view->deleteButton());

    EXPECT_FALSE(dialogOpen());
    const QList<DialogOverlay *> open = uix->openDialogs();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(storedList()["list"].size(), 2u);
    auto *confirmation = qobject_cast<CommonCenterDialog *>(open.first()->view());
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->rightButton()->text(), texts->text(LangKey::delete_));
    tap(confirmation->rightButton());

    ASSERT_TRUE(waitUntil([&] { return !refreshes.empty(); }));
    const Json list = storedList()["list"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], "-9");
    EXPECT_EQ(list[0]["curUse"], true);
    EXPECT_FALSE(QFile::exists(engineFile("51")));
    EXPECT_EQ(toastText(), texts->text(LangKey::delete_suc));
    EXPECT_FALSE(refreshes[0].fromUser);
    EXPECT_EQ(sdModelRequests(), 0);
}

// When the engine's own file cannot be written after a good test, the entry is stored and current
// all the same: the user is told that its settings were not saved, and the lists reload.
TEST_F(AiConnSettingsTest, engineFileNotWritable_afterAGoodTest_stillTellsTheUserAndRefreshes)
{
    writeList({trialEntry(true)});
    AIEngineItemEntity fresh = AIEngineItemEntity::newDefEntity();
    // A folder where the file should go: the write cannot replace it.
    ASSERT_TRUE(QDir().mkpath(engineFile(fresh.id)));
    AiConnSettingsView *view = open(fresh, true);
    ASSERT_TRUE(view);
    type(view->hostInput(), server.baseUrl());
    tap(view->connectButton());

    ASSERT_TRUE(waitUntil([&] { return !refreshes.empty(); }));
    EXPECT_FALSE(dialogOpen());
    const Json list = storedList()["list"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], fresh.id.toStdString());
    EXPECT_EQ(list[0]["curUse"], true);
    EXPECT_EQ(toastText(), texts->text(LangKey::tip_conn_cfg_unsaved));
    ASSERT_EQ(connected.size(), 1u);
}

// A private-engine entry shows its kind; choosing Stable Diffusion turns it into a Stable
// Diffusion entry, whose test reaches the host the input holds.
TEST_F(AiConnSettingsTest, privateEntry_turnedIntoStableDiffusion_isTestedAndStoredAsOne)
{
    writeList({trialEntry(true)});
    AIEngineItemEntity privateEntry = AIEngineItemEntity::newDefEntity(false, QStringLiteral("private"), QStringLiteral("77"));
    AiConnSettingsView *view = open(privateEntry, false);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->bloc().kindText(), QString::fromLatin1(AiConnSettingsBloc::privateKind));
    type(view->hostInput(), server.baseUrl());
    view->bloc().chooseKind(QString::fromLatin1(AiConnSettingsBloc::stableDiffusionKind));
    EXPECT_EQ(view->bloc().kindText(), QString::fromLatin1(AiConnSettingsBloc::stableDiffusionKind));
    TestSupport::settle();
    tap(view->connectButton());

    ASSERT_TRUE(waitUntil([&] { return !dialogOpen() && !refreshes.empty(); }));
    EXPECT_EQ(sdModelRequests(), 1);
    const Json list = storedList()["list"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], "77");
    EXPECT_EQ(list[0]["engine"], "stable_diffusion");
    EXPECT_EQ(list[0]["stableDiffusionCfg"]["host"], server.baseUrl().toStdString());
    EXPECT_TRUE(QFile::exists(engineFile("77")));
}

// A language change while the dialog shows draws its texts again; what the user typed stays.
TEST_F(AiConnSettingsTest, languageChange_redrawsTheDialogInTheNewLanguage_keepingTheInputs)
{
    writeList({trialEntry(true)});
    AiConnSettingsView *view = open(AIEngineItemEntity::newDefEntity(), true);
    ASSERT_TRUE(view);
    type(view->hostInput(), "http://10.9.9.9:7860");
    EXPECT_EQ(view->connectButton()->text(), texts->text(LangKey::connect));
    const QString chinese = view->connectButton()->text();

    runTask(texts->reloadLang(QStringLiteral("en_US")));
    ASSERT_TRUE(waitUntil([&] { return view->connectButton()->text() != chinese; }));
    EXPECT_EQ(view->connectButton()->text(), "Connect");
    EXPECT_EQ(view->hostInput()->text(), "http://10.9.9.9:7860");
    EXPECT_EQ(view->hostInput()->placeholderText(), texts->text(LangKey::engine_host_hint));
    EXPECT_EQ(view->bloc().state().trimmedHost(), "http://10.9.9.9:7860");
}

// Closing the dialog does not cancel its test: a test that succeeds afterwards still stores the
// entry as the current engine and tells the lists.
TEST_F(AiConnSettingsTest, dialogClosedWhileTheTestRuns_theEntryIsStillStoredWhenItSucceeds)
{
    writeList({trialEntry(true)});
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::held);
    AIEngineItemEntity fresh = AIEngineItemEntity::newDefEntity();
    AiConnSettingsView *view = open(fresh, true);
    ASSERT_TRUE(view);
    type(view->hostInput(), server.baseUrl());
    tap(view->connectButton());
    ASSERT_TRUE(waitUntil([&] { return server.heldAnswers() == 1; }));
    EXPECT_TRUE(view->connectButton()->busy());

    runTask(uix->closeDialog());
    TestSupport::settle();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(storedList()["list"].size(), 1u);
    server.feedHeld(1 << 20);

    ASSERT_TRUE(waitUntil([&] { return !refreshes.empty(); }));
    const Json list = storedList()["list"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], fresh.id.toStdString());
    EXPECT_EQ(list[0]["curUse"], true);
    EXPECT_TRUE(QFile::exists(engineFile(fresh.id)));
    EXPECT_EQ(connected.size(), 1u);
}

// The engine-kind box on a 1920 x 1080 display at 100 % and at 200 %, where the window sees 960 x
// 540 logical pixels and its design scale halves: the box halves, and its text with it, whole.
TEST_F(AiConnSettingsTest, engineKindBox_drawsItsTextInTheBoxsProportion_at100And200Percent)
{
    writeList({trialEntry(true)});
    const double scales[] = {1080.0 / 1056.0, (960.0 / 1920.0 + 540.0 / 1056.0) / 2};
    QSize box[2];
    QRect text[2];
    for (int at = 0; at < 2; ++at) {
        DisplayScale scale(scales[at]);
        AiConnSettingsView *view = open(AIEngineItemEntity::newDefEntity(), true);
        ASSERT_TRUE(view);
        CustomDropdown *kind = view->kindDropdown();
        ASSERT_TRUE(kind);
        box[at] = kind->size();
        // The text's end of the box, short of the arrow.
        text[at] = inked(kind->grab().toImage(), QRect(0, 0, kind->width() * 7 / 10, kind->height()));
        runTask(uix->closeDialog());
        TestSupport::settle();
    }
    ASSERT_FALSE(text[0].isEmpty());
    ASSERT_FALSE(text[1].isEmpty());
    ASSERT_NEAR(2 * box[1].height(), box[0].height(), 2);
    // Glyphs a few pixels high round down: a pixel's leeway each way.
    EXPECT_NEAR(2 * text[1].height(), text[0].height(), 3) << "text heights " << text[0].height() << ", " << text[1].height();
    // A text too large for the box is cut short ("Stable D..."), and fills more of the box's width.
    const double widthInBox[] = {double(text[0].width()) / box[0].width(), double(text[1].width()) / box[1].width()};
    EXPECT_LE(widthInBox[1], widthInBox[0] * 1.05) << "text widths " << text[0].width() << ", " << text[1].width();
}

namespace {

// How much of the device pixel (x, y) of a corner square lies inside the quarter circle of
// `radius` that rounds the corner: (0, 0) is the pixel at the square's outer vertex.
double insideQuarterCircle(int x, int y, double radius)
{
    constexpr int samples = 8;
    int inside = 0;
    for (int i = 0; i < samples; ++i) {
        for (int j = 0; j < samples; ++j) {
            const double px = x + (i + 0.5) / samples;
            const double py = y + (j + 0.5) / samples;
            if (std::hypot(px - radius, py - radius) <= radius)
                ++inside;
        }
    }
    return double(inside) / (samples * samples);
}

// Where `colour` lies between `from` (nothing drawn) and `to` (fully drawn): 0 .. 1.
double between(const QColor &colour, const QColor &from, const QColor &to)
{
    const double d[] = {double(to.red() - from.red()), double(to.green() - from.green()), double(to.blue() - from.blue())};
    const double p[] = {double(colour.red() - from.red()), double(colour.green() - from.green()),
                        double(colour.blue() - from.blue())};
    return (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

} // namespace

// The dialog's four rounded corners, shot at scales 1 and 2: each pixel along a corner's edge is
// drawn as much as the rounded outline covers it (antialiased), not kept whole or dropped whole
// as a stair-stepped cut would.
TEST_F(AiConnSettingsTest, dialogCorners_areAntialiased_atScales1And2)
{
    writeList({trialEntry(true)});
    QPalette light = window->palette();
    light.setColor(QPalette::Window, Qt::white);
    window->setPalette(light);
    window->setAutoFillBackground(true);
    AiConnSettingsView *view = open(AIEngineItemEntity::newDefEntity(), true);
    ASSERT_TRUE(view);
    TestSupport::settle();
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        QImage shot(window->size() * scale, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(scale);
        shot.fill(Qt::transparent);
        window->render(&shot);
        const QRect panel(view->mapTo(window.get(), QPoint(0, 0)) * scale, view->size() * scale);
        const double radius = ::sd(12) * scale;
        const int reach = int(std::ceil(radius));
        // Beside the panel: the dialog's dim layer over the window.
        const QColor backdrop = shot.pixelColor(panel.topLeft() - QPoint(4, 4) * scale);
        const struct {
            const char *name;
            bool right;
            bool bottom;
        } corners[] = {{"top left", false, false}, {"top right", true, false}, {"bottom left", false, true}, {"bottom right", true, true}};
        for (const auto &corner : corners) {
            SCOPED_TRACE(corner.name);
            // Fully drawn: on the same edge, past the rounding (the title bar above, the panel below).
            const int edgeY = corner.bottom ? panel.bottom() - scale : panel.top() + scale;
            const QColor drawn = shot.pixelColor(panel.center().x(), edgeY);
            ASSERT_GT(std::abs(drawn.lightness() - backdrop.lightness()), 30) << "nothing to tell apart";
            int partial = 0;
            QStringList wrong;
            for (int y = 0; y < reach; ++y) {
                for (int x = 0; x < reach; ++x) {
                    const QPoint at(corner.right ? panel.right() - x : panel.left() + x,
                                    corner.bottom ? panel.bottom() - y : panel.top() + y);
                    const double expected = insideQuarterCircle(x, y, radius);
                    const double seen = between(shot.pixelColor(at), backdrop, drawn);
                    if (expected > 0.1 && expected < 0.9)
                        ++partial;
                    if (std::abs(seen - expected) > 0.3)
                        wrong << QStringLiteral("(%1,%2) covered %3 drawn %4").arg(x).arg(y).arg(expected, 0, 'f', 2).arg(seen, 0, 'f', 2);
                }
            }
            ASSERT_GT(partial, 4);
            EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("; ")).toStdString();
        }
    }
}
