/*
 * Checks the generation panel from its section rules and picture geometry up to whole generations
 * against a simulated Photoshop and a recorded image server. The plain tests feed tables of inputs
 * to static functions or single views. The PanelViewTest cases start from the fixture: makePanel
 * first, then makeView, which connects the bloc's state changes to the view's render. Holder
 * fields are written directly, so a render follows where widgets are inspected next. Work that
 * runs through the event loop is awaited with pumpUntil, and its effects are read from shared
 * recorders of toasts, usage entries and scripts.
 */
#include "panel_fixture.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "model/ps_config.h"
#include "panel/custom_image_view.h"
#include "panel/generation_panel_page.h"
#include "panel/generation_panel_services.h"
#include "panel/image_gen_item_bloc.h"
#include "panel/image_gen_item_view.h"
#include "panel/index_view.h"
#include "panel/panel_sections.h"
#include "panel/result_section.h"
#include "winkit/generate_button.h"
#include "winkit/panel_look.h"
#include "winkit/save_path_chooser.h"
#include "sim_document.h"
#include "support/test_support.h"
#include "support/whole_texts.h"
#include "ui/controls/ai_conn_state_view.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/controls/tip_title.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/lists/reorderable_grid.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QClipboard>
#include <QColorSpace>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the save dialog: it notes the suggested name and returns the prepared answer at
// once, without suspending, so a test decides the user's choice before it sends the download
// event.
struct SavePaths : ISavePathChooser {
    QCoro::Task<std::optional<QString>> choose(QString suggestedName) override
    {
        suggested.append(suggestedName);
        co_return answer;
    }
    // Empty, as it starts out, means the user cancelled the dialog.
    std::optional<QString> answer;
    QStringList suggested;
};

// Returns the key itself as its text, so expectations on toasts compare language keys and do not
// depend on any translation.
const LangLookup keys = [](const QString &key) { return key; };

// Counts only finished push scripts. One that is still running adds nothing, so waiting for a
// count also waits for the script to end.
int pushes(const PsSimulator &sim)
{
    int count = 0;
    for (const PsSimulator::Run &run : sim.runs())
        count += run.call.contains("RunPushImage") && run.completed;
    return count;
}

// The picture a document shows, as a designer sees it.
QImage shown(const SimDocument &document)
{
    // Merges the layers and brings any depth or colour mode to 8-bit RGB, so that documents can be
    // compared with result pictures channel by channel.
    return document.composite().withBits(8).withMode(SimColorMode::rgb).toImage().convertToFormat(QImage::Format_RGB32);
}

// The mean difference of the colour channels of two pictures of one size, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Pictures that cannot be compared give the largest possible difference, so a wrong size or a
    // file that failed to load fails whatever limit the caller sets. Two null pictures count as
    // different too.
    if (a.size() != b.size() || a.isNull())
        return 255;
    // RGB32 holds a pixel in exactly one QRgb, which the casts of the scan lines below rely on.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Three channels per pixel share the sum: in a picture of 2 x 1 with one pixel off by 30 in
    // red alone, the mean is 30 / 6 = 5. The floating-point 3.0 also keeps the product out of
    // integer range limits.
    return sum / (3.0 * x.width() * x.height());
}

// A script that selects `rect` in the front document, as the user does with the marquee.
QString selectScript(QRect rect)
{
    // QRect's right() and bottom() name the last pixel inside, while the script needs the edges,
    // hence the + 1. QRect(100, 100, 400, 200) has right() 499 and bottom() 299 and becomes the
    // corners 100,100 to 500,300. The ruler units are put back afterwards, so the script leaves
    // the preferences as it found them.
    return QStringLiteral("var units = app.preferences.rulerUnits; app.preferences.rulerUnits = Units.PIXELS;"
                          "app.activeDocument.selection.select([[%1, %2], [%3, %2], [%3, %4], [%1, %4]]);"
                          "app.preferences.rulerUnits = units;")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.right() + 1)
        .arg(rect.bottom() + 1);
}

} // namespace

// Compares the whole set of flags at once, so a section that appears where it should not fails as
// surely as one that is missing. An operation without a target section has an empty target key.
TEST(PanelSectionsTest, eachOperationShowsItsSections)
{
    using K = AIOperateKey;
    // target, upscaling, prompt, size, prompt divider, advanced, results divider, again, results
    const struct {
        K op;
        PanelSections::Visible shown;
        const char *target;
    } cases[] = {
        {K::text_to_pic, {false, false, true, true, true, true, true, true, true}, ""},
        {K::similarity_graph, {true, false, true, false, true, true, true, true, true}, "select_please_similar"},
        {K::repaint, {true, false, true, false, true, true, true, true, true}, "select_please_inpaint"},
        {K::line_draft_coloring, {true, false, true, false, true, true, true, true, true}, "select_please_shetch"},
        {K::non_destructive, {true, true, false, false, false, false, true, true, true}, "select_please_upscale"},
        {K::expand_pic, {true, false, false, false, false, false, false, false, false}, "expand_pic_target_context"},
        {K::art_fusion, {true, false, false, false, false, false, false, false, false}, "select_please_merge"},
        {K::fix_hd, {true, false, false, false, false, false, true, true, true}, "select_please_fix"},
    };
    // The trace names the operation, since the expectations in the loop are the same lines for all
    // cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(AIOperateKeyExtension::name(c.op).toStdString());
        EXPECT_EQ(PanelSections::forOperation(c.op), c.shown);
        EXPECT_EQ(PanelSections::targetKey(c.op), QString::fromLatin1(c.target));
    }
}

// Both conditions must hold: the engine kind is "server" and the state is Generating or Sorting.
// Uploading on the same engine, or Generating on a private one, shows no strip.
TEST(PanelSectionsTest, theSlowGenerationStripShowsForTheCloudEngineWhileItGeneratesOrQueues)
{
    using S = EnumAIState;
    EXPECT_TRUE(PanelSections::showsTipStrip("server", S::Generating));
    EXPECT_TRUE(PanelSections::showsTipStrip("server", S::Sorting));
    EXPECT_FALSE(PanelSections::showsTipStrip("server", S::Uploading));
    EXPECT_FALSE(PanelSections::showsTipStrip("private", S::Generating));
}

TEST(PanelSectionsTest, sizeFieldsKeepTheLeadingNumberAndStoreOnlyWholeOnes)
{
    // What stays in the field and what is stored differ on purpose. A half-typed "7." stays so
    // that typing can go on, but it is no whole number and stores nothing. Eleven nines stay as
    // typed and store nothing because they do not fit an int. "0512" keeps its zero and stores
    // 512. Text after a second decimal is dropped.
    const struct {
        const char *typed, *kept;
        std::optional<int> stored;
    } cases[] = {
        {"12a", "12", 12}, {"abc", "", std::nullopt}, {"0512", "0512", 512}, {"12.345", "12.34", std::nullopt},
        {"7.", "7.", std::nullopt}, {"99999999999", "99999999999", std::nullopt}, {"١٢", "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Decoded as UTF-8 because one case consists of digits outside ASCII, which the filter
        // must reject although Unicode counts them as digits.
        const QString kept = PanelSections::filterSizeText(QString::fromUtf8(c.typed));
        EXPECT_EQ(kept, QString::fromUtf8(c.kept));
        EXPECT_EQ(PanelSections::sizeNumber(kept), c.stored);
    }
}

TEST(CustomImageViewTest, sectionIsClampedFittedAndCentredAndAnEmptyOneIsNotDrawn)
{
    // The fitting scale is the smaller of the two side ratios. For 400 x 200 in 200 x 200 that is
    // min(0.5, 1) = 0.5, giving 200 x 100, and the 100 spare rows are split into 50 above and 50
    // below.
    const QSizeF picture(1000, 800);
    // Twice as wide as high in a square box: the full width, half the height, centred vertically.
    EXPECT_EQ(CustomImageView::destination(CustomImageView::clampedSection({100, 100, 400, 200}, picture), {200, 200}),
              QRectF(0, 50, 200, 100));
    // Past the right and bottom edges: cut there, proportions kept.
    const QRectF cut = CustomImageView::clampedSection(QRectF(QPointF(600, 400), QPointF(1400, 1200)), picture);
    // The right edge goes from 1400 to 1000 and the bottom from 1200 to 800, while the top left
    // stays put. What is left is 400 x 400, a square, so it fills the square box below.
    EXPECT_EQ(cut, QRectF(QPointF(600, 400), QPointF(1000, 800)));
    EXPECT_EQ(CustomImageView::destination(cut, {100, 100}), QRectF(0, 0, 100, 100));
    // A selection of zero size, or one starting at the picture's edge, has no area: nothing drawn.
    EXPECT_TRUE(CustomImageView::destination({10, 10, 0, 50}, {100, 100}).isEmpty());
    // The picture ends at x 1000, so clamping a section that starts there leaves a width of 0.
    EXPECT_TRUE(CustomImageView::destination(CustomImageView::clampedSection({1000, 0, 50, 50}, picture), {100, 100}).isEmpty());
}

// The part of a result that belongs on its selection: where the selection lies in the result's
// own pixels, whatever the result's size, and never of other proportions than the selection.
TEST(ResultSectionTest, theSelectionsPlaceInTheResultsOwnPixels)
{
    // The exported area of a 400 x 300 selection at 100,120 with its padding of 6.
    PSConfig follow;
    // The bounds are left, top, right and bottom, so 100, 120, 500, 420 means 400 x 300. The
    // exported size adds the padding on both sides: 400 + 12 and 300 + 12.
    follow.sizeType = "follow";
    follow.bounds = {100, 120, 500, 420};
    follow.size = {412, 312};
    follow.pos_ui = {6, 6};
    follow.pos_ui_size = {400, 300};
    // The same selection with a typed output size. The result then no longer covers the exported
    // area, so the padding offset says nothing about it and the section is a centred cut of the
    // selection's proportions.
    PSConfig typed = follow;
    typed.sizeType = "input";
    PSConfig tall = typed;
    tall.bounds = {0, 0, 180, 360};
    tall.pos_ui_size = {180, 360};
    const struct {
        const char *what;
        PSConfig config;
        QSize picture;
        QRect section;
    } cases[] = {
        {"a result of the exported area", follow, {412, 312}, {6, 6, 400, 300}},
        {"an upscale by 2", follow, {824, 624}, {12, 12, 800, 600}},
        {"a repair by 4", follow, {1648, 1248}, {24, 24, 1600, 1200}},
        {"a typed square for a wide selection", typed, {512, 512}, {0, 64, 512, 384}},
        {"a typed square for a tall selection", tall, {512, 512}, {128, 0, 256, 512}},
        {"an answer of other proportions than the exported area", follow, {512, 512}, {0, 64, 512, 384}},
        {"made without a selection", PSConfig(), {768, 512}, {0, 0, 768, 512}},
    };
    // With a result of the exported proportions the place is scaled: 824 / 412 = 2 turns 6,6 and
    // 400 x 300 into 12,12 and 800 x 600. Otherwise the largest centred cut is taken: 4:3 in a 512
    // square is 512 x 384 with (512 - 384) / 2 = 64 above, and 1:2 is 256 x 512 with 128 on the
    // left. An empty configuration gives the whole picture.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResultSection::of(c.config, c.picture), c.section);
    }
}

// A section of a large result is held at the size it is shown at, and shows the section's pixels.
TEST(CustomImageViewTest, aSectionIsKeptAtTheViewsSizeAndShowsItsOwnPixels)
{
    // Four quarters of four colours; the section is the bottom-right quarter and a bit of its
    // neighbours' edge, which the clamp at the picture's edge then cuts off again.
    QTemporaryDir folder;
    QImage picture(1600, 1200, QImage::Format_RGB32);
    QPainter quarters(&picture);
    quarters.fillRect(0, 0, 800, 600, Qt::red);
    quarters.fillRect(800, 0, 800, 600, Qt::green);
    quarters.fillRect(0, 600, 800, 600, Qt::blue);
    // The first section begins only 10 pixels inside this quarter, so a section shifted too far
    // left or up would show another colour near its corner.
    quarters.fillRect(800, 600, 800, 600, Qt::yellow);
    quarters.end();
    const QString path = folder.filePath("quarters.png");
    ASSERT_TRUE(picture.save(path));

    const struct {
        const char *what;
        QRectF section;
        QColor shown;
    } cases[] = {
        {"bottom right, past the edges", QRectF(QPointF(810, 610), QPointF(1700, 1300)), Qt::yellow},
        {"top left", QRectF(0, 0, 790, 590), Qt::red},
        {"a small part of the top right", QRectF(1000, 100, 120, 90), Qt::green},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument is the limit for the longer side of the picture held in memory, set
        // here below the view's 200 pixels so that the limit can be told apart from the view's
        // size.
        CustomImageView view(c.section, path, {}, 160);
        view.resize(200, 200);
        // The picture is not there when the constructor returns, so the test waits for it before
        // it grabs the view.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return view.hasPicture(); }, 10000));
        EXPECT_LE(std::max(view.decodedSize().width(), view.decodedSize().height()), 160);
        const QImage shown = view.grab().toImage();
        // The first section is cut to 790 x 590, so it is painted about 200 x 149 in the box, with
        // bands above and below. The samples are the centre and two points set in from opposite
        // corners by 2 and 3 pixels, which keeps rounding and smoothing at the rim out of the
        // comparison.
        const QRectF painted = CustomImageView::destination(CustomImageView::clampedSection(c.section, picture.size()), {200, 200});
        for (const QPointF &at : {painted.center(), painted.topLeft() + QPointF(2, 2), painted.bottomRight() - QPointF(3, 3)})
            EXPECT_EQ(shown.pixelColor(at.toPoint()), c.shown) << at.x() << "," << at.y();
    }
}

// Adds language tables and a real IndexView to the panel fixture. No view exists until a test
// calls makeView, so tests of single tiles or of the page can do without one.
class PanelViewTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        texts = std::make_shared<I18N>(std::make_shared<SP>());
        texts->initCurrentLang();
        // Runs the loading to its end here, so that test bodies can look up texts and build views
        // at once.
        TestSupport::runTask(texts->LoadLangCfg());
    }
    void TearDown() override
    {
        // The view refers to the fixture's bloc, so it has to be gone before the base class tears
        // its own parts down.
        view.reset();
        PanelFixture::TearDown();
    }

    // Builds a fresh set on each call, but the sets share the fixture's holder and recorders.
    // Whatever any tile says or logs therefore ends up in the same dialogs and usage lists that
    // the tests read.
    ImageGenItemBloc::Collaborators tileParts()
    {
        ImageGenItemBloc::Collaborators c;
        c.holder = m_holder;
        c.ps = ps;
        c.photoshop = gate;
        c.dialogs = dialogs;
        c.usage = usage;
        c.savePaths = savePaths;
        c.bus = &EventBus::instance();
        c.lang = keys;
        // A fixed number makes the suggested file name predictable: pixvane_42.png.
        c.randomNumber = [] { return 42u; };
        return c;
    }

    // Needs makePanel first, since it dereferences the bloc and passes the holder on. What a test
    // adds to the services, such as uix or tipDialogs, must be set before this call, because the
    // view is constructed here.
    void makeView()
    {
        services.holder = m_holder;
        services.texts = texts;
        services.windows = windows;
        services.usage = usage;
        services.tiles = tileParts();
        view = std::make_unique<IndexView>(*bloc, services);
        view->resize(350, 672);
        // From here on an emitted state redraws the view by itself. A field written straight into
        // the holder emits nothing, so tests call render after it.
        QObject::connect(bloc.get(), &BlocBase::stateChanged, view.get(), &IndexView::render);
    }

    // Puts a real red picture of 64 x 32 on disk, because tiles and saving read the file and not
    // the item. The folder carries the pid, so results with different pids keep separate files.
    std::shared_ptr<ImageListItem> resultIn(const QString &pid, AIOperateKey type)
    {
        auto item = std::make_shared<ImageListItem>();
        item->pid = pid;
        item->params.type = type;
        item->params.outputFolder = usrPath + "/out_" + pid + "/";
        item->params.ai_file_name = "ai.png";
        QDir().mkpath(item->params.outputFolder);
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(item->aiImg());
        return item;
    }

    std::shared_ptr<I18N> texts;
    std::shared_ptr<SavePaths> savePaths = std::make_shared<SavePaths>();
    GenerationPanelServices services;
    std::unique_ptr<IndexView> view;
};

TEST_F(PanelViewTest, theViewShowsTheSectionsOfTheChosenOperationAndTheStateOnItsButton)
{
    makePanel();
    makeView();
    const struct {
        AIOperateKey op;
        QStringList shown, hidden;
    } cases[] = {
        {AIOperateKey::text_to_pic, {"promptPanel", "sizePanel", "advancedRow", "resultGrid"}, {"targetPanel", "upscalingPanel"}},
        {AIOperateKey::non_destructive, {"targetPanel", "upscalingPanel", "resultGrid"}, {"promptPanel", "sizePanel", "advancedRow"}},
        {AIOperateKey::expand_pic, {"targetPanel"}, {"promptPanel", "generateAgainRow", "resultGrid", "resultsDivider"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(AIOperateKeyExtension::name(c.op).toStdString());
        holder().aiParams.operateKey = c.op;
        view->render();
        // The view is never shown in this test, so isVisible would be false throughout.
        // isVisibleTo asks whether the section would show if the view did, which is what the
        // hidden flags decide.
        for (const QString &name : c.shown)
            EXPECT_TRUE(view->section(name)->isVisibleTo(view.get())) << name.toStdString();
        for (const QString &name : c.hidden)
            EXPECT_FALSE(view->section(name)->isVisibleTo(view.get())) << name.toStdString();
    }
    // A running generation is simulated by setting the state and progress alone; no engine is
    // involved. The return to Normal further down checks that the spinning ends as well.
    holder().genState = EnumAIState::Generating;
    holder().genProgress = 0.5;
    view->render();
    EXPECT_EQ(view->generateButton()->look(), ButtonRules::ButtonLook::progress);
    EXPECT_EQ(view->generateButton()->progress(), 0.5);
    EXPECT_TRUE(view->generateButton()->spinning());
    // The web engine shows no slow-generation strip.
    EXPECT_FALSE(view->tipStrip()->isVisibleTo(view.get()));
    holder().genState = EnumAIState::Normal;
    view->render();
    EXPECT_FALSE(view->generateButton()->spinning());
}

// A long engine nickname never runs out of its box or the button: it ends with an ellipsis at
// whatever width the panel has, and the button keeps the state at the end of its text.
TEST_F(PanelViewTest, aLongEngineNameIsElidedInItsBoxAndOnTheGenerateButton)
{
    makePanel();
    makeView();
    const QString nickname = QStringLiteral("渲染工作室里那台很长很长名字的本地 Stable Diffusion 服务器");
    // The bloc's current state is not edited in place: a clone is changed and emitted, as with any
    // other change of state. The clone comes back as the base type, hence the cast.
    auto state = bloc->state().clone();
    auto *next = static_cast<IndexState *>(state.get());
    next->curEngineCfg->nickname = nickname;
    // Ownership passes through release() into a pointer of the derived type that emitState takes.
    // From here on `next` must no longer be used.
    bloc->emitState(std::unique_ptr<IndexState>(static_cast<IndexState *>(state.release())));
    view->show();
    auto *name = view->findChild<QLabel *>(QStringLiteral("engineName"));
    ASSERT_NE(name, nullptr);
    for (const int width : {350, 260, 200}) {
        SCOPED_TRACE(width);
        view->resize(width, 672);
        // The text is shortened in response to the new width, so the resize has to pass through
        // the event loop before the label is measured.
        TestSupport::drainEvents(5);
        ASSERT_GT(name->width(), 0);
        EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
        // Measures the text actually set on the label, ellipsis included, against the space inside
        // its margins. The full name must stay reachable through the tooltip.
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
        EXPECT_EQ(name->toolTip(), nickname);
    }

    holder().genState = EnumAIState::Sorting;
    holder().genProgress = 0.2;
    view->render();
    GenerateButton *button = view->generateButton();
    ASSERT_TRUE(button->text().startsWith(nickname)) << button->text().toStdString();
    // text() is the full wording and shownText() the shortened one. The cut falls in the middle:
    // the start of the nickname and the whole queueing state both remain.
    const QString shown = button->shownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…排队中..."))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(nickname.left(2))) << shown.toStdString();
    // The room left for the text is the button's width less a square as wide as the button is
    // high, less paddings of 16 and 8 scaled units. The font has to be the one the button draws
    // with, or the measure means nothing.
    EXPECT_LE(QFontMetricsF(PanelLook::font(16, QFont::Medium)).horizontalAdvance(shown),
              button->width() - button->height() - PanelLook::px(16) - PanelLook::px(8));
    holder().genState = EnumAIState::Normal;
}

// The size fields at display scales 1, 1.0227 and 1.5, in each language: a picture's side of up to
// five digits shows whole in them, and their hint.
TEST_F(PanelViewTest, theSizeFieldsShowWholeSizes)
{
    makePanel();
    holder().aiParams.operateKey = AIOperateKey::text_to_pic;
    const QStringList sizes{QStringLiteral("64"), QStringLiteral("768"), QStringLiteral("4096"), QStringLiteral("8192"),
                            QStringLiteral("16384")};
    // The lambda runs once for each combination, so it builds its own view and drops it at the
    // end. No view then lives on into the next scale with sizes worked out for the previous one.
    WholeTexts::acrossScalesAndLanguages(*texts, [&](double scale) {
        makeView();
        // The panel grows with the scale and toSize rounds: 1.0227 gives 358 x 687. With a fixed
        // width the larger scales would be tested in too narrow a panel.
        view->resize(QSizeF(350 * scale, 672 * scale).toSize());
        view->show();
        view->render();
        TestSupport::settle();
        // An empty answer means that none of the sizes is cut off; otherwise the failure message
        // carries the text that was.
        EXPECT_EQ(WholeTexts::cut(*view->widthField(), sizes), "");
        EXPECT_EQ(WholeTexts::cut(*view->heightField(), sizes), "");
        view.reset();
    });
}

TEST_F(PanelViewTest, typedSizeIsFilteredAndStoredAndTheGridFollowsTheResults)
{
    makePanel();
    makeView();
    holder().aiParams.operateKey = AIOperateKey::text_to_pic;
    view->render();
    view->widthField()->setFocus();
    // Selecting everything lets the typed keys replace the present size instead of being added to
    // it.
    view->widthField()->selectAll();
    QTest::keyClicks(view->widthField(), "0768a");
    // The letter is dropped as it is typed, while the leading zero stays for the moment. Only
    // later, in the event loop, does the field change to the stored number 768, which is why the
    // next check waits.
    EXPECT_EQ(view->widthField()->text(), "0768");
    ASSERT_TRUE(pumpUntil([&] { return view->widthField()->text() == "768"; }));
    EXPECT_EQ(holder().aiParams.width, 768);

    holder().imgList = {resultIn("2", AIOperateKey::text_to_pic), resultIn("1", AIOperateKey::text_to_pic)};
    view->render();
    // The grid's keys are the pids in the order of the holder's list, so comparing them checks
    // both contents and order.
    EXPECT_EQ(view->resultGrid()->keys(), (QStringList{"2", "1"}));
    ASSERT_NE(view->tile("1"), nullptr);
    // A reorder reported by the grid moves the result in the panel's list.
    emit view->resultGrid()->orderChanged({OrderUpdateEntity{1, 0}});
    // The grid only reports a move; the list is what changes. Had the list kept its order, the
    // render after the next result would bring back 3, 2, 1 instead of the 3, 1, 2 expected below.
    EXPECT_EQ(holder().imgList[0]->pid, "1");
    holder().imgList.prepend(resultIn("3", AIOperateKey::text_to_pic));
    view->render();
    EXPECT_EQ(view->resultGrid()->keys(), (QStringList{"3", "1", "2"}));
}

// Sizes typed into the real fields, and the real generate button pressed: a side the engines
// cannot make is refused by name before Photoshop or the engine hears of anything; the next
// typed size within the range goes on as typed.
TEST_F(PanelViewTest, aTypedSizeOutsideTheEnginesRange_isRefusedByItsFieldAtTheButton_andNothingIsSent)
{
    // An empty rectangle opens a document without a selection. With followSelection off the typed
    // numbers decide the size, so the range check is what stops the request.
    startPhotoshop(QRect());
    makePanel();
    makeView();
    holder().aiParams.operateKey = AIOperateKey::text_to_pic;
    holder().aiParams.followSelection = false;
    view->render();
    // Setting up may already have run scripts, so the later check compares with this count and not
    // with zero.
    const qsizetype runsBefore = photoshop->runs().size();
    // Goes through real key events, so the field's filter and its change handling run as they do
    // for a user. The Backspace empties the field first, so that each case starts from nothing.
    const auto typeInto = [&](QLineEdit *field, const char *text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromLatin1(text));
    };
    // The button ignores clicks that follow too soon after another. Moving the test clock one
    // millisecond past that guard makes each press count without a real wait.
    const auto press = [&] {
        clock.advance(ValidHit::guardMs + 1);
        view->render();
        QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    };
    // "0" is a whole number and gets past the field's filter, so the range check has to refuse it.
    // In the last case the width is fine and the refusal must name the height.
    const struct {
        const char *width;
        const char *height;
        const char *refusal;
    } cases[] = {
        {"99999", "512", "typed_width_out_of_range"},
        {"0", "512", "typed_width_out_of_range"},
        {"512", "9000", "typed_height_out_of_range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        typeInto(view->widthField(), c.width);
        typeInto(view->heightField(), c.height);
        // Cleared after the typing and right before the press, so that only what the button causes
        // is compared.
        dialogs->shown.clear();
        press();
        ASSERT_TRUE(pumpUntil([&] { return !dialogs->shown.isEmpty(); }));
        EXPECT_EQ(dialogs->shown, QStringList{QStringLiteral("toast:") + QLatin1String(c.refusal)});
        EXPECT_EQ(holder().genState, EnumAIState::Normal);
    }
    EXPECT_EQ(photoshop->runs().size(), runsBefore);
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());

    typeInto(view->widthField(), "768");
    typeInto(view->heightField(), "512");
    dialogs->shown.clear();
    press();
    ASSERT_TRUE(pumpUntil([&] { return pushes(*photoshop) == 1 && holder().genState == EnumAIState::Normal; }));
    // Only the first toast is compared. With nothing selected, the insert that follows the
    // generation adds a second one asking for a selection.
    EXPECT_EQ(dialogs->shown.value(0), QStringLiteral("toast:tip_ai_complete"));
    ASSERT_EQ(sd.requests("/sdapi/v1/txt2img").size(), 1);
    EXPECT_EQ(holder().aiParams.width, 768);
}

TEST_F(PanelViewTest, aTilesInsertReachesThePluginOnceWhileItRuns)
{
    startPhotoshop(QRect(200, 150, 320, 240));
    makePanel();
    holder().aiParams.operateKey = AIOperateKey::text_to_pic;
    holder().aiParams.followSelection = true;
    holder().aiParams.prompt = "lighthouse";
    ASSERT_TRUE(generate());
    ASSERT_EQ(holder().imgList.size(), 1);
    // The generation inserts its result by itself, and that counts as the first push. Waiting for
    // it, and for Photoshop to be idle, keeps it apart from the tile's own insert.
    ASSERT_TRUE(pumpUntil([&] { return pushes(*photoshop) == 1; }));
    ASSERT_TRUE(photoshop->waitIdle(10000));
    usage->sent.clear();
    dialogs->shown.clear();

    ImageGenItemBloc tile(tileParts(), holder().imgList[0]);
    tile.add(InsertPSEvent{});
    // The second event has to arrive while the first insert is under way; sent earlier or later it
    // would not meet the busy check.
    ASSERT_TRUE(pumpUntil([&] { return tile.isInserting(); }));
    tile.add(InsertPSEvent{});
    ASSERT_TRUE(pumpUntil([&] { return !tile.isInserting(); }));
    // One push from the generation and one from the tile: the second event added none. It left no
    // usage entry either, only the busy toast.
    EXPECT_EQ(pushes(*photoshop), 2);
    EXPECT_EQ(dialogs->shown, QStringList{"toast:" + ImageGenItemBloc::busyText});
    EXPECT_EQ(usage->sent, (QStringList{"insert:click", "insert:success"}));
    // The panel's own generation state is not the tile's.
    EXPECT_EQ(holder().genState, EnumAIState::Normal);
}

// startPhotoshop is not called, so nothing answers and the gate stops the insert. The click is not
// logged, because no insert began.
TEST_F(PanelViewTest, aTilesInsertWithoutPhotoshopShowsTheGatesDialogAndSendsNothing)
{
    makePanel();
    ImageGenItemBloc tile(tileParts(), resultIn("1", AIOperateKey::text_to_pic));
    tile.add(InsertPSEvent{});
    ASSERT_TRUE(pumpUntil([&] { return !gate->shown.isEmpty(); }));
    EXPECT_EQ(gate->shown, QStringList{"not_answering"});
    EXPECT_TRUE(usage->sent.isEmpty());
}

TEST_F(PanelViewTest, saveTellsSuccessOnlyOnceTheCopyIsWritten)
{
    makePanel();
    const std::shared_ptr<ImageListItem> item = resultIn("1", AIOperateKey::text_to_pic);
    QFile source(item->aiImg());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Read before saving so that the copy can be compared byte for byte: a whole picture is copied
    // as it is and not encoded again.
    const QByteArray bytes = source.readAll();
    ImageGenItemBloc tile(tileParts(), item);

    // A file the user chose to replace is replaced.
    const QString existing = usrPath + "/existing.png";
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    savePaths->answer = existing;
    tile.add(ImageGenItemDownloadEvent{});
    // Each of the three outcomes ends in one usage entry, so a non-empty list serves as the signal
    // that the save is over.
    ASSERT_TRUE(pumpUntil([&] { return !usage->sent.isEmpty(); }));
    EXPECT_EQ(usage->sent, QStringList{"save_pic:success"});
    EXPECT_EQ(dialogs->shown, QStringList{"bottom toast:save_pic_succ"});
    EXPECT_EQ(savePaths->suggested, QStringList{"pixvane_42.png"});
    QFile written(existing);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);

    // A path that cannot be written: no success, neither shown nor logged.
    usage->sent.clear();
    dialogs->shown.clear();
    // The parent folder does not exist, so the file cannot be opened for writing.
    savePaths->answer = usrPath + "/no_such_folder/copy.png";
    tile.add(ImageGenItemDownloadEvent{});
    ASSERT_TRUE(pumpUntil([&] { return !usage->sent.isEmpty(); }));
    EXPECT_EQ(usage->sent, QStringList{"save_pic:fail"});
    EXPECT_EQ(dialogs->shown, QStringList{"bottom toast:save_pic_fail"});

    // Cancelled.
    usage->sent.clear();
    dialogs->shown.clear();
    // Cancelling is logged as a failure like the unwritable path; only the toast tells the two
    // apart.
    savePaths->answer.reset();
    tile.add(ImageGenItemDownloadEvent{});
    ASSERT_TRUE(pumpUntil([&] { return !usage->sent.isEmpty(); }));
    EXPECT_EQ(usage->sent, QStringList{"save_pic:fail"});
    EXPECT_EQ(dialogs->shown, QStringList{"bottom toast:save_pic_cancel"});
}

TEST_F(PanelViewTest, aRepaintIsSavedAsItsSelectionAndDeletingTheNewestEndsGenerateAgain)
{
    makePanel();
    const std::shared_ptr<ImageListItem> older = resultIn("1", AIOperateKey::text_to_pic);
    const std::shared_ptr<ImageListItem> newest = resultIn("2", AIOperateKey::repaint);
    // The section runs past the picture: from x 10 it would reach 110 in a picture 64 wide. It is
    // cut there, which leaves 64 - 10 = 54 columns, while the height of 10 fits.
    newest->psConfig.pos_ui = {10, 4};
    newest->psConfig.pos_ui_size = {100, 10};
    holder().imgList = {newest, older};
    holder().showGenAgain = true;

    // A result of 16 bits a channel with a colour profile: the saved cut keeps both.
    QImage result(64, 32, QImage::Format_RGBX64);
    // Channel values that do not survive a trip through 8 bits, so a save that went through a
    // shallower format would be noticed. The file replaces the plain red one that resultIn wrote.
    result.fill(QColor::fromRgba64(1234, 40000, 65000));
    result.setColorSpace(QColorSpace::DisplayP3);
    ASSERT_TRUE(result.save(newest->aiImg(), "PNG"));

    ImageGenItemBloc tile(tileParts(), newest);
    savePaths->answer = usrPath + "/cut.jpg";
    tile.add(ImageGenItemDownloadEvent{});
    ASSERT_TRUE(pumpUntil([&] { return !usage->sent.isEmpty(); }));
    // The format is given explicitly because the file holds PNG data in spite of the name the user
    // chose, and JPEG could not keep 16 bits a channel.
    const QImage cut(usrPath + "/cut.jpg", "PNG");
    EXPECT_EQ(cut.size(), QSize(54, 10));
    // The cut starts at 10,4, so its pixel 5,5 is the result's pixel 15,9.
    EXPECT_EQ(cut.pixelColor(5, 5).rgba64(), result.pixelColor(15, 9).rgba64());
    EXPECT_EQ(cut.colorSpace(), result.colorSpace());

    ImageGenItemBloc olderTile(tileParts(), older);
    // The older result goes first: the list shrinks but its newest entry stays, so the offer to
    // generate again stays too. Deleting the newest then withdraws it.
    olderTile.add(ImageGenItemDeleteEvent{older});
    ASSERT_TRUE(pumpUntil([&] { return holder().imgList.size() == 1; }));
    EXPECT_TRUE(holder().showGenAgain);
    tile.add(ImageGenItemDeleteEvent{newest});
    ASSERT_TRUE(pumpUntil([&] { return holder().imgList.isEmpty(); }));
    EXPECT_FALSE(holder().showGenAgain);
    // Deleting takes the result out of the list only; its picture file remains on disk.
    EXPECT_TRUE(QFile::exists(newest->aiImg()));
}

TEST_F(PanelViewTest, thePageMakesItsLogicFromTheRegistryAndShowsThePanelOnceReady)
{
    makePanel();
    auto &registry = ServiceRegistry::instance();
    // The registry is one object for the whole process. It is emptied before the test, so that
    // leftovers of another test are not found, and again at the end.
    registry.clearForTests();
    auto filed = std::make_shared<GenerationPanelServices>();
    filed->holder = m_holder;
    filed->texts = texts;
    filed->windows = windows;
    filed->tiles = tileParts();
    // A copy, so the factory below holds its own collaborators and does not reach back into the
    // fixture when the page calls it.
    const IndexBloc::Collaborators parts = collaborators;
    filed->makeBloc = [parts] { return std::make_unique<IndexBloc>(parts); };
    registry.registerInstance(filed);

    auto page = std::make_unique<GenerationPanelPage>(registry);
    EXPECT_EQ(page->sizeHint(), QSize(PanelLook::px(350), PanelLook::px(672)));
    // The page starts its bloc itself, so the test sends no init event and only waits for the
    // connection to come up.
    ASSERT_TRUE(pumpUntil([&] { return page->bloc().state().connState == AIConnState::connected; }));
    EXPECT_EQ(page->bloc().state().viewStat, ViewStat::INITED);
    EXPECT_TRUE(page->view()->isVisibleTo(page.get()));
    // The page goes before the registry is cleared, so it never outlives the services it was built
    // from.
    page.reset();
    registry.clearForTests();
}

TEST_F(PanelViewTest, theGenerateButtonRefusesWhilePhotoshopIsCheckedOrAsked)
{
    makePanel();
    makeView();
    const auto tap = [&] {
        clock.advance(ValidHit::guardMs + 1);
        view->render();
        QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    };
    // The two refusals have different causes and texts. The first flag is taken back before the
    // second state is set, so that each tap meets just one of them. The toasts are compared in
    // that order at the end.
    holder().checkPsState = true;
    tap();
    holder().checkPsState = false;
    holder().genState = EnumAIState::GetImage;
    tap();
    EXPECT_EQ(view->generateButton()->look(), ButtonRules::ButtonLook::inactive);
    EXPECT_EQ(dialogs->shown, (QStringList{"toast:Photoshop检测中", "toast:" + texts->textSpecial("obtain_ps_area_tip")}));
    holder().genState = EnumAIState::Normal;
}

TEST_F(PanelViewTest, aTileShowsItsPictureByTheSelectionAndItsLayerOnlyWhileHovered)
{
    makePanel();
    const std::shared_ptr<ImageListItem> whole = resultIn("1", AIOperateKey::text_to_pic);
    const std::shared_ptr<ImageListItem> resized = resultIn("2", AIOperateKey::repaint);
    resized->psConfig.pos_ui = {4, 4};
    resized->psConfig.pos_ui_size = {20, 10};
    QImage copy(32, 16, QImage::Format_RGB32);
    copy.fill(Qt::blue);
    // The existence of this smaller copy is what sets the second case apart from the third: with
    // it the tile loads the copy, without it the full result.
    copy.save(resized->resizeImg());
    const std::shared_ptr<ImageListItem> section = resultIn("3", AIOperateKey::repaint);
    section->psConfig.pos_ui = {4, 4};
    section->psConfig.pos_ui_size = {20, 10};
    // The small copy shows the same part as the result, at its own scale.
    const struct {
        std::shared_ptr<ImageListItem> item;
        ImageGenItemView::PictureMode mode;
        QString path;
        QRectF section;
    } cases[] = {{whole, ImageGenItemView::PictureMode::fitted, whole->aiImg(), QRectF(0, 0, 64, 32)},
                 {resized, ImageGenItemView::PictureMode::section, resized->resizeImg(), QRectF(2, 2, 10, 5)},
                 {section, ImageGenItemView::PictureMode::section, section->aiImg(), QRectF(4, 4, 20, 10)}};
    // The copy is half the result's size, so the section 4,4 with 20 x 10 becomes 2,2 with 10 x 5
    // in it. Without a copy it stays 4,4 with 20 x 10. The text-to-picture item has no place on a
    // selection and is shown whole.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item->pid.toStdString());
        c.item->psConfig.sizeType = "follow";
        // The exported size equals the picture's size, so the scale between them is 1 and the
        // section can be read off pos_ui directly.
        c.item->psConfig.size = {64, 32};
        ImageGenItemView tile(tileParts(), c.item, texts, nullptr);
        EXPECT_EQ(tile.pictureMode(), c.mode);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return tile.picture()->hasPicture(); }, 10000));
        EXPECT_EQ(tile.picture()->path(), c.path);
        EXPECT_EQ(tile.picture()->shownSection(), c.section);
    }

    ImageGenItemView tile(tileParts(), whole, texts, nullptr);
    tile.resize(150, 150);
    tile.show();
    // The hover layer is built on the first enter, so before that there is no button to find.
    EXPECT_EQ(tile.insertButton(), nullptr);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // sendEvent delivers at once, so the flag and the buttons can be checked on the next line
    // without running the event loop. The flag sits on the shared item and not in the tile.
    QCoreApplication::sendEvent(&tile, &enter);
    EXPECT_TRUE(whole->isHover);
    ASSERT_NE(tile.insertButton(), nullptr);
    EXPECT_NE(tile.deleteButton(), nullptr);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tile, &leave);
    // Hidden at once, not at the logic's next state.
    EXPECT_FALSE(tile.hoverShown());
    EXPECT_FALSE(whole->isHover);
}

// Whole generations of every operation of the panel, on selections of every shape, following the
// selection or not: the document receives exactly the part of the result its tile shows, never
// stretched; an upscale keeps its pixels in a document of its own; the user's selection is still
// there afterwards, ready for the next generation.
TEST_F(PanelViewTest, whatLandsInPhotoshopIsWhatTheTileShowsNeverStretched)
{
    using K = AIOperateKey;
    const struct {
        const char *name;
        QRect selection;
    } shapes[] = {
        {"square", QRect(300, 200, 240, 240)},
        {"wide", QRect(100, 120, 400, 300)},
        {"tall", QRect(400, 100, 180, 360)},
        {"odd sides", QRect(123, 211, 257, 173)},
    };
    // Following the selection or not changes only text to picture; one other operation shows
    // that the flag leaves it alone.
    const std::vector<bool> both{true, false}, following{true};
    // The list holds references to the two vectors above, which therefore have to be declared
    // first and live as long as it does.
    const struct {
        K op;
        int enlarged;  // the upscale's factor; 0 when the result lands on the selection
        const std::vector<bool> &follow;
    } operations[] = {
        {K::text_to_pic, 0, both},        {K::similarity_graph, 0, both},    {K::repaint, 0, following},
        {K::line_draft_coloring, 0, following}, {K::non_destructive, 2, following}, {K::fix_hd, 4, following},
    };
    startPhotoshop(shapes[0].selection);
    makePanel();
    // A typed size of other proportions than every selection but the square.
    holder().aiParams.width = 512;
    // The typed 512 x 512 stays for all rounds. It matters where the selection is not followed:
    // there a wide or tall selection gets a square result of which only a centred part may land.
    holder().aiParams.height = 512;
    for (const auto &shape : shapes) {
        for (const auto &operation : operations) {
            for (const bool follow : operation.follow) {
                const QRect selection = shape.selection;
                SCOPED_TRACE(std::string(shape.name) + " " + AIOperateKeyExtension::name(operation.op).toStdString()
                             + (follow ? " following" : " typed size"));
                // Every round gets a new document, so one push and one added layer are expected
                // each time, not growing numbers. Reusing the port keeps the panel's connection
                // valid. The macro is needed because an ASSERT inside the helper ends only the
                // helper, and the test would go on without Photoshop.
                ASSERT_NO_FATAL_FAILURE(startPhotoshop(selection, photoshop->port()));
                holder().aiParams.operateKey = operation.op;
                holder().aiParams.followSelection = follow;
                holder().aiParams.prompt = "a lighthouse at dusk";
                dialogs->shown.clear();
                ASSERT_TRUE(generate());
                // The push and the panel's return to Normal are separate events, so both are
                // awaited before the next round changes the parameters.
                ASSERT_TRUE(pumpUntil([&] { return pushes(*photoshop) == 1 && holder().genState == EnumAIState::Normal; }));
                ASSERT_TRUE(photoshop->waitIdle(10000));
                EXPECT_EQ(dialogs->shown, QStringList{"toast:tip_ai_complete"});
                const std::shared_ptr<ImageListItem> item = holder().imgList.first();

                ImageGenItemView tile(tileParts(), item, texts, nullptr);
                tile.resize(150, 150);
                ASSERT_TRUE(TestSupport::waitUntil([&] { return tile.picture()->hasPicture(); }, 10000));
                // The section may have fractional sides and toAlignedRect widens it to whole
                // pixels. The check below multiplies crosswise to avoid division: 512 x 345 for a
                // selection of 257 x 173 would give 88576 against 88665, a difference of 89, well
                // under the limit of 257.
                const QRect section = tile.picture()->shownSection().toAlignedRect();
                const QImage result(item->aiImg());
                ASSERT_FALSE(result.isNull());
                // The section has the selection's proportions, within a pixel's rounding.
                EXPECT_LE(std::abs(section.width() * selection.height() - section.height() * selection.width()),
                          std::max(selection.width(), selection.height()));
                const QImage expected = result.copy(section);

                // The snapshot owns the documents that the references below point into, so it must
                // stay alive until the checks are done.
                const SimPhotoshop after = photoshop->snapshot();
                const SimDocument &document = *after.documents().front();
                EXPECT_EQ(document.selectionBounds(), selection);
                if (operation.enlarged > 0) {
                    // The upscale opened in front at its full size; the document kept its layers.
                    ASSERT_EQ(after.documents().size(), 2u);
                    EXPECT_EQ(document.layers().size(), 1u);
                    // The active document is the new one, while the front of the list is still the
                    // document the user had open.
                    const SimDocument &own = *after.active();
                    EXPECT_EQ(own.name(), "Pixvane " + item->pid);
                    // A selection of 400 x 300 becomes 800 x 600 with factor 2 and 1600 x 1200
                    // with factor 4.
                    EXPECT_EQ(own.size(), selection.size() * operation.enlarged);
                    // No scaling happens on this path, so the limit is tighter than the 3.0 used
                    // where a result is fitted to the selection.
                    EXPECT_LE(meanDifference(shown(own), expected), 1.0);
                } else {
                    ASSERT_EQ(after.documents().size(), 1u);
                    ASSERT_EQ(document.layers().size(), 2u);
                    // The new layer is the first in the list. Its content has to cover the
                    // selection exactly, neither spilling over nor leaving a gap.
                    EXPECT_EQ(document.layers().front().shown().contentBounds(), selection);
                    // Ignoring the aspect ratio does not hide a stretch here: the section was just
                    // checked to have the selection's proportions, so at most the rounding of a
                    // pixel is evened out.
                    const QImage atSelection = expected.size() == selection.size()
                        ? expected
                        : expected.scaled(selection.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    EXPECT_LE(meanDifference(shown(document).copy(selection), atSelection), 3.0);
                }
            }
        }
    }
}

// With nothing selected in the document, an operation that needs a selection is refused before
// anything is generated, with its please-select text. Text to picture makes its picture all the
// same; its insert asks where the picture goes, and the tile inserts it once there is a selection.
TEST_F(PanelViewTest, withoutASelectionOperationsAreRefusedAndTextToPictureAsksWhereItGoes)
{
    using K = AIOperateKey;
    startPhotoshop(QRect());
    makePanel();
    const struct {
        K op;
        const char *notice;
    } refused[] = {
        {K::similarity_graph, "select_please_similar"}, {K::repaint, "select_please_inpaint"},
        {K::line_draft_coloring, "select_please_shetch"}, {K::non_destructive, "select_please_upscale"},
        {K::fix_hd, "select_please_fix"},                {K::art_fusion, "select_please_merge"},
        {K::expand_pic, "target_tip"},
    };
    // generate() answers true for a refused attempt as well, so it is the toast, the empty list
    // and the absence of requests that show the refusal.
    for (const auto &c : refused) {
        SCOPED_TRACE(AIOperateKeyExtension::name(c.op).toStdString());
        holder().aiParams.operateKey = c.op;
        dialogs->shown.clear();
        ASSERT_TRUE(generate());
        EXPECT_EQ(dialogs->shown, QStringList{QStringLiteral("toast:") + c.notice});
        EXPECT_TRUE(holder().imgList.isEmpty());
    }
    // Checked once after all refusals: no request of any kind reached the engine, no window
    // opened, and the script that fetches the selection's pixels never ran.
    for (const char *route : {"/sdapi/v1/txt2img", "/sdapi/v1/img2img", "/sdapi/v1/extra-single-image"})
        EXPECT_TRUE(sd.requests(route).isEmpty()) << route;
    EXPECT_TRUE(windows->opened.isEmpty());
    EXPECT_FALSE(ranCall(QStringLiteral("RunGetImage")));

    holder().aiParams.operateKey = K::text_to_pic;
    holder().aiParams.width = 512;
    holder().aiParams.height = 512;
    for (const bool follow : {false, true}) {
        SCOPED_TRACE(follow ? "following" : "typed size");
        holder().aiParams.followSelection = follow;
        dialogs->shown.clear();
        // The document stays open through both rounds, so finished pushes add up and only the
        // increase is compared. The push script does run to its end here; it just adds no layer
        // without a selection.
        const int before = pushes(*photoshop);
        ASSERT_TRUE(generate());
        ASSERT_TRUE(pumpUntil([&] { return pushes(*photoshop) == before + 1 && holder().genState == EnumAIState::Normal; }));
        EXPECT_EQ(dialogs->shown, (QStringList{"toast:tip_ai_complete", "toast:select_please_text2img"}));
        EXPECT_EQ(holder().genProgress, 0);
        EXPECT_EQ(photoshop->snapshot().documents().front()->layers().size(), 1u);
    }
    ASSERT_EQ(holder().imgList.size(), 2);

    // The user selects where the picture goes; the tile puts it there, cut to the selection's
    // proportions, as it shows it (the picture whole: it had no place when it was made).
    const QRect selection(100, 100, 400, 200);
    photoshop->runScript(selectScript(selection));
    ASSERT_TRUE(photoshop->waitIdle(10000));
    const std::shared_ptr<ImageListItem> item = holder().imgList.first();
    ImageGenItemView tile(tileParts(), item, texts, nullptr);
    // The result was made without a selection and so has no place recorded. The tile keeps showing
    // it whole even now that a selection exists.
    EXPECT_EQ(tile.pictureMode(), ImageGenItemView::PictureMode::fitted);
    dialogs->shown.clear();
    tile.bloc().add(InsertPSEvent{});
    // isInserting is also false before the event is taken up, so the success entry is awaited
    // along with it.
    ASSERT_TRUE(pumpUntil([&] { return !tile.bloc().isInserting() && usage->sent.contains("insert:success"); }));
    EXPECT_TRUE(dialogs->shown.isEmpty());
    const SimPhotoshop after = photoshop->snapshot();
    const SimDocument &document = *after.documents().front();
    ASSERT_EQ(document.layers().size(), 2u);
    EXPECT_EQ(document.layers().front().shown().contentBounds(), selection);
    EXPECT_EQ(document.selectionBounds(), selection);
    const QImage result(item->aiImg());
    ASSERT_EQ(result.size(), QSize(512, 512));
    // The selection is 2:1, so the largest fitting part of the square is 512 x 256 with (512 -
    // 256) / 2 = 128 rows left out above and below. It is then reduced to 400 x 200.
    const QImage middle = result.copy(0, 128, 512, 256).scaled(selection.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(meanDifference(shown(document).copy(selection), middle), 3.0);
}

namespace {

// Every text the panel draws from the language tables, in widget order: the labels, the tips of the
// titles, the prompt's hint and the operation menu. The result tiles are left to themselves: a
// tile makes its hover layer only once hovered.
QStringList panelTexts(const QWidget &panel)
{
    // Climbs the parents from the widget itself, since a label of a tile may sit several levels
    // below it. Reaching the top without meeting a tile means the label belongs to the panel.
    const auto inTile = [](const QWidget *widget) {
        for (; widget; widget = widget->parentWidget())
            if (qobject_cast<const ImageGenItemView *>(widget))
                return true;
        return false;
    };
    QStringList texts;
    // findChildren goes through all levels and returns hidden widgets too, so texts of sections
    // hidden for the current operation are compared as well.
    for (const QLabel *label : panel.findChildren<QLabel *>())
        if (!inTile(label))
            texts << label->text();
    for (const TipTitle *title : panel.findChildren<TipTitle *>())
        texts << title->tip();
    for (const QPlainTextEdit *field : panel.findChildren<QPlainTextEdit *>())
        texts << field->placeholderText();
    for (const DropdownBtn *dropdown : panel.findChildren<DropdownBtn *>())
        texts << dropdown->items() << dropdown->value();
    return texts;
}

} // namespace

// A language switch while the panel shows: it then reads as a panel made in the new language
// (sections hidden for the current operation included), and switching back restores the first.
// A result tile's layer made before the switch says its action in the new language.
TEST_F(PanelViewTest, aLanguageSwitchRedrawsEveryTextOfThePanelInTheNewLanguage)
{
    makePanel();
    holder().imgList = {resultIn("1", AIOperateKey::text_to_pic)};
    // Set before makeView so that the view and the comparison views in the loop are built from the
    // same services.
    services.tipDialogs = std::make_shared<TipDialogWidgets>(nullptr, DialogTexts::fromI18N(texts), nullptr);
    makeView();
    view->show();
    ASSERT_EQ(texts->currentLang(), Lang::zh_CN);
    const QStringList chinese = panelTexts(*view);
    // Makes sure the collected list holds real Chinese texts; two empty lists would otherwise
    // compare equal later on.
    ASSERT_TRUE(chinese.contains(QStringLiteral("提示词")));
    ImageGenItemView *tile = view->tile(QStringLiteral("1"));
    ASSERT_NE(tile, nullptr);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QEvent leave(QEvent::Leave);
    // Entering builds the hover layer in the first language and leaving hides it. The loop then
    // finds a layer older than the switch.
    QCoreApplication::sendEvent(tile, &enter);
    QCoreApplication::sendEvent(tile, &leave);

    for (const Lang lang : {Lang::en_US, Lang::zh_CN}) {
        SCOPED_TRACE(langCode(lang).toStdString());
        TestSupport::runTask(texts->setLang(lang));
        // A temporary view built after the switch supplies the expected texts, so no translation
        // has to be written into the test. It is gone again at the end of the line.
        const QStringList made = panelTexts(IndexView(*bloc, services));
        // The existing view catches up through the event loop, hence the wait; on failure both
        // lists are printed side by side.
        EXPECT_TRUE(pumpUntil([&] { return panelTexts(*view) == made; }, 5000))
            << "shown: " << panelTexts(*view).join('|').toStdString() << "\nmade: " << made.join('|').toStdString();
        // The layer is hovered again before its text is read, as a user would see it.
        QCoreApplication::sendEvent(tile, &enter);
        auto *insertText = tile->findChild<QLabel *>(QStringLiteral("insertText"));
        ASSERT_NE(insertText, nullptr);
        EXPECT_EQ(insertText->text(), texts->text(LangKey::insert_ps));
        QCoreApplication::sendEvent(tile, &leave);
    }
    // After the second pass the language is the first one again, and the very list from the start
    // must come back.
    EXPECT_EQ(panelTexts(*view), chinese);
}

// A link of the panel that no browser takes (the expand tutorial, the slow generation's help) is
// not lost: its address goes to the clipboard and a toast shows it. One a browser takes is left at
// that.
TEST_F(PanelViewTest, aLinkNoBrowserTakesIsCopiedAndShownInAToast)
{
    // The server engine is needed for the second link: the slow-generation strip shows for no
    // other kind.
    makePanel(AIEngineKind::server);
    const struct {
        const char *link;
        AIOperateKey operation;
        EnumAIState generation;
        QString url;
    } cases[] = {
        {"expandLink", AIOperateKey::expand_pic, EnumAIState::Normal, Constants::expandTutorial()},
        {"tipLink", AIOperateKey::similarity_graph, EnumAIState::Sorting,
         TipDialogWidgets::HelpLinks::section(QStringLiteral("faster-generation")).toString()},
    };
    for (const auto &c : cases) {
        for (const bool browserTakesIt : {true, false}) {
            SCOPED_TRACE(std::string(c.link) + (browserTakesIt ? ", a browser takes it" : ", no browser"));
            view.reset();
            // The host is given as a function and not as a pointer, because the view is made only
            // afterwards. A new UIX each round also means that no earlier toast can be mistaken
            // for this one.
            services.uix = std::make_shared<UIX>([this] { return view.get(); }, texts);
            makeView();
            view->show();
            holder().aiParams.operateKey = c.operation;
            holder().genState = c.generation;
            holder().genTip = AIPanelManager::fastHint;
            view->render();
            auto *link = view->findChild<QWidget *>(QString::fromLatin1(c.link));
            ASSERT_NE(link, nullptr);
            ASSERT_TRUE(link->isVisibleTo(view.get()));
            // A marker that must survive when a browser takes the link, so a needless copy would
            // show.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            windows->calls.clear();
            // Sets what the fake opener reports back. The address is handed to it in both rounds,
            // and only a refusal leads to the clipboard and the toast.
            windows->webOpens = browserTakesIt;
            // Rounds follow each other quickly, so the guard against double clicks is reset or it
            // would swallow this click.
            ValidHit::resetForTests();
            QTest::mouseClick(link, Qt::LeftButton);
            EXPECT_EQ(windows->calls, QStringList{"web:" + c.url});
            const ToastView *toast = services.uix->shownToast();
            if (browserTakesIt) {
                EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
                EXPECT_EQ(toast, nullptr);
            } else {
                EXPECT_EQ(QGuiApplication::clipboard()->text(), c.url);
                ASSERT_NE(toast, nullptr);
                EXPECT_TRUE(toast->message().contains(c.url)) << toast->message().toStdString();
            }
        }
    }
    holder().genState = EnumAIState::Normal;
}

// Results and prompts belong to the account that made them: after signing out and in as another
// account the panel starts empty; the same account finds them as it left them.
TEST_F(PanelViewTest, signingInAsAnotherAccountStartsWithoutThePreviousResultsAndPrompt)
{
    makePanel();
    QString account = QStringLiteral("uid-a");
    // Captures the variable by reference, so changing `account` later changes what the next bloc
    // is told without building the collaborators anew.
    collaborators.accountId = [&account] { return account; };
    // Plays signing in: the old view goes first because it refers to the old bloc, then a new bloc
    // and view are made and started. It returns once the connection attempt has ended, whether or
    // not it succeeded.
    const auto showPage = [&] {
        view.reset();
        bloc = std::make_unique<IndexBloc>(collaborators);
        makeView();
        bloc->add(IndexInitEvent{});
        EXPECT_TRUE(pumpUntil([this] { return bloc->state().connState != AIConnState::connecting; }));
    };
    const struct {
        const char *next;
        bool kept;
    } cases[] = {{"uid-a", true}, {"uid-b", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.next);
        // Each case starts again from the first account and only then moves to the next. The case
        // with the same account shows that the data survives a new bloc, so an empty panel for the
        // other account is no mere loss.
        account = QStringLiteral("uid-a");
        showPage();
        holder().imgList = {resultIn("1", AIOperateKey::text_to_pic)};
        // Typed into the field and not written to the holder, so the assertion below also confirms
        // that the field stores its text there.
        view->promptField()->setPlainText(QStringLiteral("a red fox"));
        view->render();
        ASSERT_EQ(holder().aiParams.prompt, QStringLiteral("a red fox"));

        account = QString::fromLatin1(c.next);
        showPage();
        // Prompt, list and tile must agree with each other, and the empty-gallery hint must be the
        // exact opposite of them.
        EXPECT_EQ(view->promptField()->toPlainText(), c.kept ? QStringLiteral("a red fox") : QString());
        EXPECT_EQ(holder().imgList.size(), c.kept ? 1 : 0);
        EXPECT_EQ(view->tile(QStringLiteral("1")) != nullptr, c.kept);
        EXPECT_EQ(view->section(QStringLiteral("resultGrid"))->findChild<QWidget *>(QStringLiteral("emptyGallery"))->isVisibleTo(view.get()),
                  !c.kept);
    }
}
