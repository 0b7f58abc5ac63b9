// The style browser's logic with the window's real store, engine and file gate.
#include "fusion_fixture.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_file_gate.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "fusion/art_style_manager.h"
#include "model/ai_params_entity.h"
#include "model/export_folder.h"
#include "model/model_events.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/i_script_base_info_source.h"
#include "photoshop/jsx_client.h"
#include "photoshop/ps_client.h"
#include "hostile_pictures.h"
#include "ps_simulator.h"
#include "sim_document.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Pixels of no pattern, which a PNG cannot compress much: its rows take most of its bytes.
QImage noise(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    // The fixed seed gives the same picture on each run, so the cut files built from it are the
    // same too.
    quint32 state = 1;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // A linear congruential step; unsigned overflow wraps at 32 bits, which is defined and
            // wanted here. The first step turns 1 into 1015568748.
            state = state * 1664525u + 1013904223u;
            // Drops the low eight bits, the least random ones in such a generator, and uses the
            // other 24 as the colour under a full alpha byte. The first pixel is 0xFF3C8859.
            picture.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    }
    return picture;
}

// Adds two tools to the fixture: `record` collects global events of one type, and `handle` sends
// an event to the bloc and waits for the state that follows.
class MoreStyleBlocTest : public FusionFixture {
protected:
    void TearDown() override
    {
        // Cancelled before the base fixture takes the browser down, so events sent during the
        // teardown are no longer recorded.
        for (Subscription &sub : subs)
            sub.cancel();
        FusionFixture::TearDown();
    }

    // Starts to collect the events of type `E` and returns the growing list. Call it before the
    // action under test, since earlier events are not delivered again. The reference stays valid
    // until the fixture goes, because `kept` shares ownership of the list.
    template<typename E>
    QList<E> &record()
    {
        auto list = std::make_shared<QList<E>>();
        subs.push_back(registerGlobalEvent<E>([list](const E &event) { list->append(event); }));
        // Stored as a pointer to void so that lists of different event types fit in one vector;
        // the shared pointer still remembers how to destroy the real type.
        kept.push_back(list);
        return *list;
    }

    // Adds `event` and waits until the bloc has handled it (its next state).
    template<typename E>
    void handle(E event)
    {
        int states = 0;
        // Connected before the event is added, so a state emitted at once is counted as well.
        const auto connection = QObject::connect(bloc.get(), &BlocBase::stateChanged, [&] { ++states; });
        bloc->add(std::move(event));
        // The result is not checked. An event that brings no new state would make this wait run
        // out, which is why the tests add such events directly and then drain the queue.
        pumpUntil([&] { return states > 0; });
        // The handler refers to a local counter and must not outlive this call.
        QObject::disconnect(connection);
        TestSupport::drainEvents();
    }

    // Reads the engine's configuration as the bloc holds it, so it may be called only after a
    // start with an engine.
    const StableDiffusionAdvanceCfg &stored() const { return *bloc->state().engineConfig->advanced(AIOperateKey::art_fusion); }

    PicItem styleAt(int index) const { return bloc->state().styleList.at(index); }

    std::vector<Subscription> subs;
    std::vector<std::shared_ptr<void>> kept;
};

} // namespace

// Follows the start from end to end: the categories are asked for once, the first one's page fills
// the strip, and its first picture becomes the style, with its CDN address and strength.
TEST_F(MoreStyleBlocTest, theStartTakesTheMainWindowsCategoriesTheFirstCategorysPicturesAndItsFirstStyle)
{
    makeBloc();
    const MoreStyleState &state = bloc->state();
    EXPECT_EQ(categoryQuestions, 1);
    ASSERT_EQ(state.categories.size(), 3);
    EXPECT_EQ(state.styleList.size(), 10);
    EXPECT_EQ(state.selectedStyleUrl, cdn->url(QStringLiteral("mix_style/oil_01.png?v=2")));
    EXPECT_EQ(state.selectedStyle.img, QStringLiteral("oil_01.png"));
    // The first style brings its strength; the request's detail strength is the engine's.
    EXPECT_DOUBLE_EQ(styles->weight.value_or(0), 0.6);
    EXPECT_EQ(state.detailText, QStringLiteral("200"));
    EXPECT_EQ(styles->detail, 200);
    ASSERT_TRUE(state.engine);
    ASSERT_TRUE(state.engineConfig);
}

// The start ends with the style list loaded but no engine found, so a filled strip alone must not
// count as ready.
TEST_F(MoreStyleBlocTest, withoutAnEngineTheBrowserStaysLoading)
{
    makeBloc(false);
    TestSupport::drainEvents();
    EXPECT_EQ(bloc->state().viewStat, ViewStat::LOADING);
    EXPECT_FALSE(bloc->state().engine);
}

// The strengths: the slider and the typed numbers set the request's values and the engine's
// configuration; the steps start from the configuration; every change tells the main window.
TEST_F(MoreStyleBlocTest, theStrengthsFollowTheSliderTheStepsAndTheTypedNumbersWithinTheirBounds)
{
    makeBloc();
    using T = StyleInputType;
    const auto slide = [](T type, double value) { return StyleSliderEvent{type, value}; };
    // Carries the bounds with the event, as the buttons do: 0.1 to 2 in steps of 0.1 for the
    // style, 1 to 255 in steps of 1 for the detail. The lowest value and the step are equal in
    // both, so these cases cannot tell the two apart.
    const auto up = [](T type, bool isUp) {
        return type == T::style_strength ? StyleUpDownButtonEvent{type, isUp, 2, 0.1, 0.1} : StyleUpDownButtonEvent{type, isUp, 255, 1, 1};
    };
    // `finished` false stands for a field still being edited, true for an entry that is complete.
    const auto typed = [](T type, const char *text, bool finished = true) {
        return type == T::style_strength ? StyleInputChangedEvent{type, QString::fromUtf8(text), 2, 0.1, 0.1, finished}
                                         : StyleInputChangedEvent{type, QString::fromUtf8(text), 255, 1, 1, finished};
    };
    // Detail bounds are shown as whole numbers and style bounds with one decimal, so the upper
    // style bound reads 2.0 and not 2.
    const QString detailRange = QStringLiteral("请输入1~255范围的数");
    const QString styleRange = QStringLiteral("请输入0.1~2.0范围的数");
    struct Case {
        const char *name;
        // Puts the strength at a known value. An empty one leaves what the case before it ended
        // with.
        std::function<void()> before;
        std::function<void()> action;
        // The expected style strength; a negative number means the case does not look at it.
        double weight;
        // The expected detail strength, with the same meaning for a negative number.
        int detail;
        // The expected toast; an empty text means that there must be none.
        QString toast;
        // Whether the main window must hear of a change, exactly once.
        bool told;
    };
    // The cases share one browser and run in this order, so moving one can break its neighbours.
    // For example, "style typing 3" expects 0.5 because "style typing 0.5" left it there, and
    // "detail typing emptied" expects the 90 set one case earlier. Cases that expect no change add
    // the event directly, as `handle` would wait for a state that does not come. Typing 17.9 as a
    // detail gives 17: the fraction is dropped, not rounded.
    const Case cases[] = {
        {"style up from 1.0", [&] { handle(slide(T::style_strength, 1.0)); }, [&] { handle(up(T::style_strength, true)); }, 1.1, -1, {}, true},
        // The style's own strength shows while the configuration still holds 1.0.
        {"style up from the shown 0.6", [&] { handle(slide(T::style_strength, 1.0)); styles->weight = 0.6; },
         [&] { handle(up(T::style_strength, true)); }, 0.7, -1, {}, true},
        {"style down from the shown 0.6", [&] { handle(slide(T::style_strength, 1.0)); styles->weight = 0.6; },
         [&] { handle(up(T::style_strength, false)); }, 0.5, -1, {}, true},
        {"style up at 2", [&] { handle(slide(T::style_strength, 2.0)); }, [&] { bloc->add(up(T::style_strength, true)); }, 2.0, -1, {}, false},
        {"style down at 0.1", [&] { handle(slide(T::style_strength, 0.1)); }, [&] { bloc->add(up(T::style_strength, false)); }, 0.1, -1, {}, false},
        {"style down from 1.5", [&] { handle(slide(T::style_strength, 1.5)); }, [&] { handle(up(T::style_strength, false)); }, 1.4, -1, {}, true},
        {"detail up at 255", [&] { handle(slide(T::detail_strength, 255.7)); }, [&] { bloc->add(up(T::detail_strength, true)); }, -1, 255, {}, false},
        {"detail down at 1", [&] { handle(slide(T::detail_strength, 1)); }, [&] { bloc->add(up(T::detail_strength, false)); }, -1, 1, {}, false},
        {"detail down from 200", [&] { handle(slide(T::detail_strength, 200)); }, [&] { handle(up(T::detail_strength, false)); }, -1, 199, {}, true},
        {"detail typed 300", [] {}, [&] { handle(typed(T::detail_strength, "300")); }, -1, 255, detailRange, true},
        {"detail typed empty", [] {}, [&] { handle(typed(T::detail_strength, "  ")); }, -1, 1, detailRange, true},
        {"detail typed 17.9", [] {}, [&] { handle(typed(T::detail_strength, "17.9")); }, -1, 17, {}, true},
        {"style typed 0", [] {}, [&] { handle(typed(T::style_strength, "0")); }, 0.1, -1, styleRange, true},
        // An emptied style strength is the lowest one, and within the range: no toast.
        {"style typed empty", [&] { handle(slide(T::style_strength, 0.7)); }, [&] { handle(typed(T::style_strength, "")); }, 0.1, -1, {}, true},
        {"style typed blanks", [&] { handle(slide(T::style_strength, 0.7)); }, [&] { handle(typed(T::style_strength, "  ")); }, 0.1, -1, {}, true},
        {"style typed 2.5", [] {}, [&] { handle(typed(T::style_strength, "2.5")); }, 2.0, -1, styleRange, true},
        {"style typed 1.2.3", [&] { handle(slide(T::style_strength, 0.7)); }, [&] { bloc->add(typed(T::style_strength, "1.2.3")); }, 0.7, -1, {}, false},
        // While the field is being typed in, a number on its way is left alone; one within the
        // bounds is taken at once.
        {"style typing 0", [&] { handle(slide(T::style_strength, 0.7)); }, [&] { bloc->add(typed(T::style_strength, "0", false)); }, 0.7, -1, {}, false},
        {"style typing 0.5", [] {}, [&] { handle(typed(T::style_strength, "0.5", false)); }, 0.5, -1, {}, true},
        {"style typing 3", [] {}, [&] { bloc->add(typed(T::style_strength, "3", false)); }, 0.5, -1, {}, false},
        {"style typing emptied", [] {}, [&] { bloc->add(typed(T::style_strength, "", false)); }, 0.5, -1, {}, false},
        {"detail typing 300", [&] { handle(slide(T::detail_strength, 90)); }, [&] { bloc->add(typed(T::detail_strength, "300", false)); }, -1, 90, {}, false},
        {"detail typing emptied", [] {}, [&] { bloc->add(typed(T::detail_strength, "", false)); }, -1, 90, {}, false},
        {"detail typing 30", [] {}, [&] { handle(typed(T::detail_strength, "30", false)); }, -1, 30, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // Cleared after the preparation, since the slider event used there tells the main window
        // too and would be counted as the action's own message.
        ports->toasts.clear();
        ports->mainWindow.clear();
        c.action();
        TestSupport::drainEvents();
        // The request's value and the engine's configuration must agree after the action,
        // whichever of them it started from.
        if (c.weight >= 0) {
            // Exactly the value: 1.0 up is 1.1, not 1.1000000000000001.
            EXPECT_EQ(styles->weight, c.weight);
            EXPECT_EQ(stored().style_strength, c.weight);
        }
        if (c.detail >= 0) {
            EXPECT_EQ(styles->detail, c.detail);
            EXPECT_EQ(stored().detail_strength, c.detail);
            // The text field shows the value that was taken, not what was typed: 300 becomes 255
            // here as well.
            EXPECT_EQ(bloc->state().detailText, QString::number(c.detail));
        }
        EXPECT_EQ(ports->toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
        EXPECT_EQ(ports->mainWindow, c.told ? QStringList{"advanced_changed"} : QStringList{});
    }
}

// The state of a generation decides whether a choice is taken: Generating and Sorting refuse it
// with a toast, Uploading and Normal let it through.
TEST_F(MoreStyleBlocTest, choosingAStyleSetsItsAddressAndStrengthUnlessAGenerationRuns)
{
    makeBloc();
    QList<ChangeMoreStylePic> &chosen = record<ChangeMoreStylePic>();
    struct Case {
        EnumAIState generation;
        bool allowed;
    };
    for (const Case c : {Case{EnumAIState::Generating, false}, Case{EnumAIState::Sorting, false},
                         Case{EnumAIState::Uploading, true}, Case{EnumAIState::Normal, true}}) {
        SCOPED_TRACE(enumAIStateText(c.generation).toStdString());
        // Set straight on the panel manager that the bloc shares, so no generation has to run.
        holder->genState = c.generation;
        // Differs from the 1.0 that the chosen style brings, so both a change and its absence can
        // be seen.
        styles->weight = 0.3;
        chosen.clear();
        ports->toasts.clear();
        // The counter runs on through the cases, so each one compares with the number before its
        // own choice.
        const int closed = ports->sheetsClosed;
        // Index 4 is the fifth picture, oil_05.png.
        const PicItem item = styleAt(4);
        bloc->add(ChooseStyleEvent{item, ChooseStyleEvent::From::grid});
        TestSupport::drainEvents();
        if (!c.allowed) {
            EXPECT_EQ(ports->toasts, QStringList{MoreStyleBloc::busyText});
            EXPECT_TRUE(chosen.isEmpty());
            // A refused choice must leave nothing half done: no event, no new strength and an open
            // sheet.
            EXPECT_EQ(styles->weight, 0.3);
            EXPECT_EQ(ports->sheetsClosed, closed);
            continue;
        }
        EXPECT_TRUE(ports->toasts.isEmpty());
        EXPECT_EQ(bloc->state().selectedStyleUrl, cdn->url(QStringLiteral("mix_style/oil_05.png?v=2")));
        EXPECT_EQ(bloc->state().selectedStyleId, item.id);
        EXPECT_DOUBLE_EQ(styles->weight.value_or(0), 1.0);
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen[0].item, item);
        // A choice in the grid closes the sheet.
        EXPECT_EQ(ports->sheetsClosed, closed + 1);
    }
}

// The strength of a style can arrive in two ways, with the initial style event and with a choice.
// Both must read a missing weight as 1.0.
TEST_F(MoreStyleBlocTest, aStyleWithoutAWeightCountsAsOne)
{
    makeBloc();
    const MixStyle water = drive(styles->getMixStyleList(7));
    // Guards the test data: if the catalogue gave this picture a weight, the checks below would no
    // longer test the default.
    ASSERT_FALSE(water.list[2].extraData.contains("weight"));
    styles->weight = 0.4;
    sendEvent(SetInitPic{QStringLiteral("https://cdn.example.test/a.png"), water.list[2]});
    TestSupport::drainEvents();
    EXPECT_EQ(styles->weight, 1.0);

    // Set back to 0.4, or the 1.0 left by the first half would let the second pass without doing
    // anything.
    styles->weight = 0.4;
    bloc->add(ChooseStyleEvent{water.list[2], ChooseStyleEvent::From::strip});
    TestSupport::drainEvents();
    EXPECT_EQ(styles->weight, 1.0);
    // A choice in the strip leaves the sheet alone.
    EXPECT_EQ(ports->sheetsClosed, 0);
}

// The strip's custom tile and the lists work while the style list loads: a list that arrives after
// the user's pick fills the strip and leaves the pick, its strength and its highlight.
TEST_F(MoreStyleBlocTest, aStyleListArrivingAfterTheUsersPickLeavesThePick)
{
    QTemporaryDir pictures;
    const QString path = pictures.path() + "/mine.png";
    QImage(8, 8, QImage::Format_RGB32).save(path);
    const struct {
        const char *name;
        bool fromDisk;
    } picks[] = {{"from disk", true}, {"from a list", false}};
    for (const auto &pick : picks) {
        SCOPED_TRACE(pick.name);
        // Must precede `makeBloc`, because the start asks for the style list at once and this very
        // request has to be the held one.
        backend->holdNext(QStringLiteral("api/editor/mixStyleList"));
        // The engine list outlives the browser, so the engine is added in the first round alone.
        // The start is not awaited, as it cannot end while the list is held. The macro is needed
        // because a failed ASSERT inside `makeBloc` returns from that method but not from this
        // test.
        ASSERT_NO_FATAL_FAILURE(makeBloc(&pick == &picks[0], nullptr, nullptr, false));
        // Makes sure the browser's own request has taken the hold; the request for category 7
        // further down is then answered normally.
        ASSERT_TRUE(pumpUntil([&] { return backend->heldAnswers() == 1; }));
        if (pick.fromDisk) {
            ports->picked = path;
            bloc->add(PickCustomStyleEvent{});
        } else {
            bloc->add(ChooseStyleEvent{drive(styles->getMixStyleList(7)).list.at(0), ChooseStyleEvent::From::grid});
        }
        ASSERT_TRUE(pumpUntil([&] { return !bloc->state().selectedStyle.img.isEmpty(); }));
        const PicItem chosen = bloc->state().selectedStyle;
        const QString chosenUrl = bloc->state().selectedStyleUrl;
        // Remembered for the last check. Had the late list won, the strength would be the 0.6 of
        // its first style and the address that of oil_01.png.
        const std::optional<double> weight = styles->weight;

        backend->releaseHeld();
        // The start now ends as usual; the pick protects the selection but does not stop the strip
        // from filling.
        ASSERT_TRUE(pumpUntil([&] { return bloc->state().viewStat == ViewStat::INITED; }));
        TestSupport::drainEvents();
        EXPECT_EQ(bloc->state().styleList.size(), 10);
        EXPECT_EQ(bloc->state().selectedStyle, chosen);
        EXPECT_EQ(bloc->state().selectedStyleUrl, chosenUrl);
        EXPECT_EQ(bloc->state().customStylePath, pick.fromDisk ? path : QString());
        EXPECT_EQ(styles->weight, weight);
    }
}

// A picture from disk is the one local style: its file is what the engine may read and what
// the request names, whatever form of path the system gave.
TEST_F(MoreStyleBlocTest, aPickedPictureBecomesTheStyleAndTheEnginesFileGateLetsItThrough)
{
    makeBloc();
    QList<ChangeMoreStylePic> &chosen = record<ChangeMoreStylePic>();
    // A picture of the user's, outside the program's folders.
    QTemporaryDir pictures;
    const QString path = pictures.path() + "/my style.png";
    QImage(8, 8, QImage::Format_RGB32).save(path);
    // Checks the precondition: without it the later success would not show that the pick opened
    // the gate.
    ASSERT_FALSE(files->mayRead(path));

    ports->picked = path;
    handle(PickCustomStyleEvent{});
    TestSupport::drainEvents();
    const MoreStyleState &state = bloc->state();
    EXPECT_EQ(state.customStylePath, path);
    // A local picture has no CDN address. The preview uses the custom path, and `picked` marks the
    // style as local.
    EXPECT_TRUE(state.selectedStyleUrl.isEmpty());
    EXPECT_TRUE(state.selectedStyle.picked);
    EXPECT_EQ(styles->weight, 1.0);
    EXPECT_TRUE(files->mayRead(path));
    ASSERT_EQ(chosen.size(), 1);
    // The store resolves a picked style to its plain path instead of putting the CDN address in
    // front.
    EXPECT_EQ(styles->styleUrl(chosen[0].item), path);

    // Cancelled: nothing changes.
    ports->picked.reset();
    // The pick now answers with no value, which stands for a cancelled dialog. The earlier picture
    // stays, and no second event is sent.
    handle(PickCustomStyleEvent{});
    EXPECT_EQ(bloc->state().customStylePath, path);
    EXPECT_EQ(chosen.size(), 1);

    // A listed style afterwards clears the custom picture.
    bloc->add(ChooseStyleEvent{styleAt(0), ChooseStyleEvent::From::strip});
    // After this choice the custom path and the local mark must go together; if one stayed, the
    // strip would show two styles as chosen.
    TestSupport::drainEvents();
    EXPECT_TRUE(bloc->state().customStylePath.isEmpty());
    EXPECT_FALSE(bloc->state().selectedStyle.picked);
}

// The picker's filter only suggests: a file the program would not read whole, or with a side past
// 8192 px, is refused at the pick with a word, and the style picked before stays, for the engine
// too.
TEST_F(MoreStyleBlocTest, aPickedFileThatIsNoReadablePicture_isRefused_andTheEarlierStyleStays)
{
    makeBloc();
    QList<ChangeMoreStylePic> &chosen = record<ChangeMoreStylePic>();
    QTemporaryDir pictures;
    const QString earlier = pictures.filePath(QStringLiteral("earlier.png"));
    QImage(8, 8, QImage::Format_RGB32).save(earlier);
    ports->picked = earlier;
    handle(PickCustomStyleEvent{});
    // The earlier pick must be complete before the loop, because it is the state each refusal is
    // compared with.
    ASSERT_TRUE(pumpUntil([&] { return bloc->state().customStylePath == earlier; }));
    const PicItem earlierStyle = bloc->state().selectedStyle;

    // Pictures whose rows take most of their bytes, cut short after their header: the readers
    // show a JPEG's rows past the cut grey and a BMP's black.
    const QByteArray whole = HostilePictures::encoded(noise(QSize(160, 120)), "PNG");
    // The same noise in three formats, since the readers differ in how they treat missing rows: a
    // lenient one still returns a picture, so a successful read alone does not prove that the file
    // is whole.
    const QByteArray jpeg = HostilePictures::encoded(noise(QSize(160, 120)), "JPEG");
    const QByteArray bmp = HostilePictures::encoded(noise(QSize(160, 120)), "BMP");
    // Three kinds of refusal: files in a format that is not accepted, sizes past a limit, and
    // pictures cut short. In a PNG the signature and the header chunk take 8 + 25 = 33 bytes, so a
    // cut at 53 still leaves the width and height readable while the pixels are gone.
    const struct {
        const char *file;
        QByteArray bytes;
    } refused[] = {
        {"notes.png", QByteArrayLiteral("a text file named as a picture\n")},
        {"portable.ppm", HostilePictures::encoded(QImage(8, 8, QImage::Format_RGB32), "PPM")},
        // 2,000,000 x 40 px: 320 MB once decoded, past the decode limit, in a few KB.
        {"wide.png", HostilePictures::bluePng(QSize(2'000'000, 40))},
        // One side past 8192 px, within the decode limit.
        {"wider.png", HostilePictures::bluePng(QSize(8193, 16))},
        {"taller.png", HostilePictures::bluePng(QSize(16, 8193))},
        {"larger.png", HostilePictures::bluePng(QSize(8193, 8193))},
        {"cut after its header.png", whole.left(53)},
        {"cut at a third.png", whole.left(whole.size() / 3)},
        {"cut at a half.png", whole.left(whole.size() / 2)},
        {"cut at a half.jpg", jpeg.left(jpeg.size() / 2)},
        {"cut at a half.bmp", bmp.left(bmp.size() / 2)},
        // A picture the program reads, in a format the refusal does not name.
        {"one pixel.gif", QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b")},
    };
    for (const auto &file : refused) {
        SCOPED_TRACE(file.file);
        const QString path = pictures.filePath(QString::fromLatin1(file.file));
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        // A short write would turn a case into another kind of damage, so the full length is
        // checked.
        ASSERT_EQ(written.write(file.bytes), file.bytes.size());
        // Closed before the pick so that the program reads the complete bytes.
        written.close();
        ports->toasts.clear();
        ports->picked = path;
        bloc->add(PickCustomStyleEvent{});
        // Ends on either outcome. A file taken by mistake changes the path and fails the checks
        // below, instead of holding the test until the wait runs out.
        ASSERT_TRUE(pumpUntil([&] {
            return !ports->toasts.isEmpty() || bloc->state().customStylePath != earlier;
        }));
        TestSupport::drainEvents();
        // The ports record a language key by its name, so this does not depend on the wording of
        // the toast. The exact list also rules out a second toast.
        EXPECT_EQ(ports->toasts, QStringList{QStringLiteral("custom_style_unreadable")});
        EXPECT_EQ(bloc->state().customStylePath, earlier);
        EXPECT_EQ(bloc->state().selectedStyle, earlierStyle);
        // A flag left set would make the bloc ignore the picks that follow.
        EXPECT_FALSE(bloc->state().customPickRunning);
        // The one event belongs to the earlier pick; a refused file announces no style.
        EXPECT_EQ(chosen.size(), 1);
        // The gate must not open for a file that was turned down, even though the user chose it.
        EXPECT_FALSE(files->mayRead(path));
    }

    // A side of 8192 px, the most the refusal names, is taken.
    for (const QSize size : {QSize(8192, 16), QSize(16, 8192)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        const QString path = pictures.filePath(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height()));
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        const QByteArray bytes = HostilePictures::bluePng(size);
        ASSERT_EQ(written.write(bytes), bytes.size());
        written.close();
        ports->toasts.clear();
        ports->picked = path;
        bloc->add(PickCustomStyleEvent{});
        // Waits for the end of the pick as well as for the path, since a pick started while one is
        // running is ignored and the second size would then never be tried.
        ASSERT_TRUE(pumpUntil([&] { return bloc->state().customStylePath == path && !bloc->state().customPickRunning; }));
        EXPECT_EQ(ports->toasts, QStringList{});
    }
}

// Holds the first pick open, as a system dialog would be, and sends another. The port must be
// asked once. After the answer a new pick must work again.
TEST_F(MoreStyleBlocTest, aSecondPickWhileOneRunsIsIgnored)
{
    makeBloc();
    ports->holdPick = true;
    ports->picked.reset();
    bloc->add(PickCustomStyleEvent{});
    // The second event may be sent only when the first has reached the port, or the test would not
    // show two picks overlapping.
    ASSERT_TRUE(pumpUntil([&] { return ports->picks == 1; }));
    bloc->add(PickCustomStyleEvent{});
    TestSupport::drainEvents();
    EXPECT_EQ(ports->picks, 1);
    // Ends the held pick without a picture, as a cancel does; this too must clear the running
    // flag.
    ports->answerPick();
    ASSERT_TRUE(pumpUntil([&] { return !bloc->state().customPickRunning; }));
    // Without this the last pick would wait for an answer that nobody gives.
    ports->holdPick = false;
    bloc->add(PickCustomStyleEvent{});
    TestSupport::drainEvents();
    EXPECT_EQ(ports->picks, 2);
}

// The port's coroutine stays suspended while the sheet is open, and the bloc takes its end as the
// close. A second request in the meantime must not open another sheet.
TEST_F(MoreStyleBlocTest, theSheetOpensOnceAndItsCloseIsFollowed)
{
    makeBloc();
    sendEvent(MoreStyleDialog{});
    ASSERT_TRUE(pumpUntil([&] { return bloc->state().sheetOpen; }));
    sendEvent(MoreStyleDialog{});
    TestSupport::drainEvents();
    EXPECT_EQ(ports->sheetsOpened, 1);
    // Closes from the window's side, without an event to the bloc, so the state can follow only
    // through the awaited call.
    ports->closeStyleSheet();
    ASSERT_TRUE(pumpUntil([&] { return !bloc->state().sheetOpen; }));
}

TEST_F(MoreStyleBlocTest, theTabIsToldOnlyWhenItChangesAndTheAdvancedHotkeyOpensOneDialog)
{
    makeBloc();
    QList<ChangeIndexCurrentTabState> &tabs = record<ChangeIndexCurrentTabState>();
    // Tab 0 is the one selected at the start, so choosing it again announces nothing.
    handle(ChangePanelEvent{0});
    EXPECT_TRUE(tabs.isEmpty());
    handle(ChangePanelEvent{1});
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs[0].index, 1);
    EXPECT_EQ(bloc->state().selectedTab, 1);

    sendEvent(HotkeyAdvance{});
    TestSupport::drainEvents();
    EXPECT_EQ(ports->advancedDialogs, 1);
    EXPECT_TRUE(styles->dialogOpen);
    // The dialog double counts and returns without clearing `dialogOpen`, so the second hotkey
    // meets a dialog that is still open.
    sendEvent(HotkeyAdvance{});
    TestSupport::drainEvents();
    EXPECT_EQ(ports->advancedDialogs, 1);
}

TEST_F(MoreStyleBlocTest, aModelChoiceReachesTheRequestAtOnce)
{
    makeBloc();
    handle(SelectModelTypeEvent{ArtFusionModel::SoftEdge});
    EXPECT_EQ(styles->fusionModel, ArtFusionModel::SoftEdge);
    EXPECT_EQ(bloc->state().fusionModel, ArtFusionModel::SoftEdge);
    // Unlike the strengths, the model is not reported to the main window.
    EXPECT_TRUE(ports->mainWindow.isEmpty());
}

namespace {

struct ScriptInfo : IScriptBaseInfoSource {
    // Default values are enough here, as the tests do not look at what the scripts carry from
    // them.
    BaseInfo baseInfo() const override { return {}; }
    // The .invalid domain is reserved and never resolves, so nothing can be fetched from it by
    // accident.
    QString cdnDomain() const override { return QStringLiteral("https://cdn.invalid/"); }
};

// The browser with a script client on the plug-in simulator, and a fusion-record item whose
// export folder the simulator wrote (its picture standing for the result).
class FusionInsertTest : public MoreStyleBlocTest {
protected:
    // Taken down from the user to the used: the browser holds the client, and the client holds a
    // channel to the simulator.
    void TearDown() override
    {
        bloc.reset();
        ps.reset();
        photoshop.reset();
        MoreStyleBlocTest::TearDown();
    }

    // Starts a simulator with the given fault and connects a new client to it. It can be called
    // again within a test, but a browser made earlier keeps its old client, so `makeBloc` has to
    // follow.
    void startPhotoshop(PsSimulator::Fault fault)
    {
        PsSimulator::Options options;
        options.delayMs = 0;
        options.fault = fault;
        options.pluginMessage = QStringLiteral("插件内部错误: the layer is locked");
        photoshop = std::make_unique<PsSimulator>(options);
        // Port 0 lets the system choose a free one. The real number is known only after the start,
        // which is why the client is made afterwards.
        ASSERT_TRUE(photoshop->start(0));
        ps = std::make_shared<PSClient>(std::make_shared<ScriptInfo>(), nullptr,
                                        std::make_shared<JsxClient>(NewGrpcChannel(QStringLiteral("127.0.0.1"), photoshop->port())));
    }

    // Runs a command to its end; the clock follows real time, so the script's callback wait
    // keeps its meaning on a loaded machine.
    PSClient::Outcome run(EnumPSCmd command, const Params &params)
    {
        PSCmdEntity cmd;
        cmd.cmd = command;
        cmd.params = params;
        std::optional<PSClient::Outcome> outcome;
        // The command is copied into the coroutine, while the outcome is written by reference and
        // must stay in this frame until the wait below is over.
        ErrorGuard::spawn("test command", [&, cmd]() -> QCoro::Task<> { outcome = co_await ps->doCommand(cmd); });
        pumpUntil([&] { return outcome.has_value(); }, 5);
        // If no answer came in time the caller gets an empty outcome without a response, which
        // `exported` uses to decide whether to try again.
        return outcome.value_or(PSClient::Outcome{});
    }

    // Builds a record item by the normal route: the simulator exports a picture into the item's
    // folder, and a copy of it takes the place of the generated result. It needs a simulator
    // without a fault. The checks are EXPECTs, since an ASSERT cannot be used in a function that
    // returns a value.
    ImageListItem exported()
    {
        AIParamsEntity entity;
        entity.pid = QStringLiteral("1700000000123");
        entity.operateKey = AIOperateKey::art_fusion;
        ImageListItem item;
        item.pid = entity.pid;
        item.params = Params::forGeneration(entity, ExportFolder::getOutputFolder(entity.pid));
        // Until the plug-in link is up the first command may find no one.
        for (int attempt = 0; attempt < 20; ++attempt)
            if (run(EnumPSCmd::getConfig, item.params).response)
                break;
        // Writes the original picture that the next line copies, so it must come after the link is
        // known to work.
        EXPECT_TRUE(run(EnumPSCmd::getImage, item.params).response);
        // QFile::copy does not overwrite: it returns false if the result file already exists, so
        // an item can be exported once per folder.
        EXPECT_TRUE(QFile::copy(item.params.outputFolder + item.params.origin_file_name, item.aiImg()));
        return item;
    }

    std::unique_ptr<PsSimulator> photoshop;
    std::shared_ptr<PSClient> ps;
};

} // namespace

// Starts two inserts of the same item one right after the other. The second must end without a
// trace: one toast, one log entry, one minimise and one new layer.
TEST_F(FusionInsertTest, aRecordItemIsInsertedOneAtATimeAndTheWindowMinimisedAfterASuccess)
{
    startPhotoshop(PsSimulator::Fault::none);
    makeBloc(true, nullptr, ps);
    // The insert takes its item from the store's selection, so this must be set before the call.
    styles->selectedItem = exported();
    QList<RefreshPanelEvent> &refreshes = record<RefreshPanelEvent>();
    int minimised = 0;
    bool done = false;
    ErrorGuard::spawn("test insert", [&]() -> QCoro::Task<> {
        co_await bloc->onDoInsertPsEvent([&] { ++minimised; });
        done = true;
    });
    // Has no flag of its own. Had it gone through, the exact lists and counts below would show it.
    ErrorGuard::spawn("test second insert", [&]() -> QCoro::Task<> { co_await bloc->onDoInsertPsEvent([&] { ++minimised; }); });
    ASSERT_TRUE(pumpUntil([&] { return done; }, 5));
    EXPECT_EQ(ports->toasts, QStringList{QStringLiteral("centre:") + MoreStyleBloc::insertingText});
    EXPECT_EQ(ports->usage, QStringList{"insert:success"});
    EXPECT_EQ(minimised, 1);
    // The refresh comes through the bus and may arrive after the insert itself has ended, so it is
    // awaited separately.
    ASSERT_TRUE(pumpUntil([&] { return !refreshes.isEmpty(); }));
    const SimPhotoshop snapshot = photoshop->snapshot();
    EXPECT_EQ(snapshot.documents().at(0)->layers().size(), 2u);
}

// Needs two simulators in turn: a healthy one to export the item, then one that refuses the
// command. The item stays selected in the store, which both browsers share.
TEST_F(FusionInsertTest, anInsertPhotoshopRefusesIsLoggedWithItsMessageAndKeepsTheWindow)
{
    startPhotoshop(PsSimulator::Fault::none);
    makeBloc(true, nullptr, ps);
    styles->selectedItem = exported();
    // The first simulator is stopped before the next one starts, and the following call replaces
    // the client as well.
    photoshop.reset();
    startPhotoshop(PsSimulator::Fault::code1999);
    // A browser whose plug-in refuses the insert.
    makeBloc(false, nullptr, ps);
    int minimised = 0;
    bool done = false;
    ErrorGuard::spawn("test insert", [&]() -> QCoro::Task<> {
        co_await bloc->onDoInsertPsEvent([&] { ++minimised; });
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done; }, 5));
    ASSERT_EQ(ports->usage.size(), 1);
    // Only the beginning is compared, because the plug-in's own message follows it.
    EXPECT_TRUE(ports->usage[0].startsWith(QStringLiteral("insert:fail-msg-"))) << ports->usage[0].toStdString();
    // A refused insert leaves the window up, so the user still sees the record.
    EXPECT_EQ(minimised, 0);
}

// The window may close while Photoshop still inserts: the late success is logged, the record
// is redrawn by whoever still listens, and nothing of the gone browser or its window is touched.
TEST_F(FusionInsertTest, anInsertThatEndsAfterTheBrowserWentMinimisesNothing)
{
    startPhotoshop(PsSimulator::Fault::none);
    makeBloc(true, nullptr, ps);
    styles->selectedItem = exported();
    QList<RefreshPanelEvent> &refreshes = record<RefreshPanelEvent>();
    // The export has already sent scripts, so the arrival of the insert is recognised by a number
    // above this one.
    const int scriptsBefore = int(photoshop->scripts().size());
    int minimised = 0;
    bool done = false;
    // Takes the raw pointer when the coroutine is created, because `bloc` is emptied while the
    // insert is still waiting. The pointer serves to start the call and is not used after it.
    ErrorGuard::spawn("test insert", [&, browser = bloc.get()]() -> QCoro::Task<> {
        co_await browser->onDoInsertPsEvent([&] { ++minimised; });
        done = true;
    });
    // The browser goes once Photoshop has the command.
    ASSERT_TRUE(pumpUntil([&] { return photoshop->scripts().size() > scriptsBefore; }));
    // Destroys the browser in the middle of its own coroutine; what runs after the answer must not
    // rely on its members.
    bloc.reset();
    ASSERT_TRUE(pumpUntil([&] { return done; }, 5));
    // The callback belongs to the window, so it must not be called once the browser is gone, even
    // though the insert succeeded.
    EXPECT_EQ(minimised, 0);
    // The ports are shared with the fixture and outlive the browser, which is how the late entry
    // can still be logged.
    EXPECT_EQ(ports->usage, QStringList{"insert:success"});
    ASSERT_TRUE(pumpUntil([&] { return !refreshes.isEmpty(); }));
    EXPECT_EQ(photoshop->snapshot().documents().at(0)->layers().size(), 2u);
}

// A record chosen in the browser is chosen in the window's store too; deleting it leaves nothing
// chosen anywhere, while deleting another record keeps the choice.
TEST_F(MoreStyleBlocTest, deletingTheChosenRecordLeavesNothingChosenAnywhere)
{
    makeBloc();
    QList<ChangeHistoryCurrentImgItem> &shown = record<ChangeHistoryCurrentImgItem>();
    QList<ImageListItem> items;
    for (const char *pid : {"100", "200", "300"}) {
        ImageListItem item;
        item.pid = QString::fromLatin1(pid);
        item.params.pid = item.pid;
        // Each insert goes to the front, so the list reads 300, 200, 100. The items have no
        // pictures, which an insert does not require.
        styles->insertHistory(item);
        items.append(item);
    }
    bloc->selectHistoryItem(items[1]);
    TestSupport::drainEvents();
    EXPECT_EQ(bloc->state().selectedPid, "200");
    EXPECT_EQ(styles->selectedPid, "200");
    ASSERT_TRUE(styles->selectedItem);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].item.pid, "200");

    // Deletes 100, which is not the chosen one: the choice goes by pid and stays on 200, although
    // the list became shorter.
    bloc->deleteHistoryItem(items[0]);
    TestSupport::drainEvents();
    EXPECT_EQ(styles->selectedPid, "200");
    EXPECT_EQ(bloc->state().selectedPid, "200");

    bloc->deleteHistoryItem(items[1]);
    TestSupport::drainEvents();
    EXPECT_TRUE(bloc->state().selectedPid.isEmpty());
    EXPECT_FALSE(bloc->state().selectedItem);
    EXPECT_TRUE(styles->selectedPid.isEmpty());
    EXPECT_FALSE(styles->selectedItem);
    // -1 means no item is under the pointer; an old index could point at a neighbour that moved
    // up, or past the end.
    EXPECT_EQ(bloc->state().hoverIndex, -1);
    ASSERT_EQ(styles->getHistoryList().size(), 1);
    EXPECT_EQ(styles->getHistoryList().first().pid, "300");
    // One entry for each delete, written by the store, so the browser's deletes go through it and
    // do not edit the list themselves.
    EXPECT_EQ(storeUsage.filter("del_pic").size(), 2);
}
