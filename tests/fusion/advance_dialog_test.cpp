// The art fusion window's advanced dialog on a shown window, with the style browser's real logic,
// store and engine (the web service double).
#include "fusion_fixture.h"

#include "core/i18n.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "fusion/advance_dialog.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_look.h"
#include "support/test_support.h"
#include "support/whole_texts.h"
#include "ui/controls/valid_hit.h"
#include "winkit/advance_slider.h"

#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

namespace {

class AdvanceDialogTest : public FusionFixture {
protected:
    void SetUp() override
    {
        FusionFixture::SetUp();
        ValidHit::resetForTests();
        texts = TestSupport::freshTexts();
        window = std::make_unique<QWidget>();
        window->resize(1017, 720);
        window->show();
        makeBloc();
        AdvanceDialog::Collaborators with;
        with.texts = texts;
        with.close = [this] { ++closes; };
        dialog = new AdvanceDialog(*bloc, with, window.get());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        TestSupport::settle();
        ValidHit::resetForTests();
        FusionFixture::TearDown();
    }
    // The engine's configuration file as another window would read it.
    std::optional<StableDiffusionAdvanceCfg> storedOnDisk()
    {
        const auto entry = TestSupport::runTask(engines->getCurrent());
        if (!entry)
            return std::nullopt;
        auto engine = factory->obtainEngine(*entry);
        const auto config = TestSupport::runTask(engine->loadConfig(true));
        if (!config || !config->advanced(AIOperateKey::art_fusion))
            return std::nullopt;
        return *config->advanced(AIOperateKey::art_fusion);
    }

    // Focuses `field`, empties it and types `keys` one at a time, each handled before the next.
    bool typeKeys(QLineEdit *field, const char *keys)
    {
        field->setFocus();
        if (!pumpUntil([&] { return field->hasFocus(); }))
            return false;
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        TestSupport::drainEvents();
        for (const char *key = keys; *key; ++key) {
            QTest::keyClicks(field, QString(QChar::fromLatin1(*key)));
            TestSupport::drainEvents();
        }
        return true;
    }

    std::shared_ptr<I18N> texts;
    std::unique_ptr<QWidget> window;
    AdvanceDialog *dialog = nullptr;
    int closes = 0;
};

} // namespace

// Typing "1.5" into the focused field is not undone by the redraws each keystroke causes.
TEST_F(AdvanceDialogTest, aTypedStrengthSurvivesTheRedrawsWhileTheFieldHasTheFocus)
{
    QLineEdit *field = dialog->styleField();
    ASSERT_TRUE(typeKeys(field, "1.5"));
    EXPECT_EQ(field->text(), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(styles->weight.value_or(0), 1.5);
    // A step from the icons shows the new number in the focused field.
    QTest::mouseClick(dialog->upIcon(false), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return field->text() == QStringLiteral("1.6"); }));
    EXPECT_TRUE(field->hasFocus());
}

// A number is held to its range once the field is confirmed or left, never under the user's keys:
// "0.5" is typed through its "0", and "3" stays as typed until then.
TEST_F(AdvanceDialogTest, aTypedStrengthIsHeldToItsRangeOnlyOnceTheFieldIsConfirmedOrLeft)
{
    const QString styleRange = QStringLiteral("请输入0.1~2.0范围的数");
    const QString detailRange = QStringLiteral("请输入1~255范围的数");
    const struct {
        const char *name;
        bool detail;
        const char *keys;
        bool confirm;  // Return, else the focus moves on
        const char *shown;
        double stored;
        QString toast;
    } cases[] = {
        {"0.5 confirmed", false, "0.5", true, "0.5", 0.5, {}},
        {"3 confirmed", false, "3", true, "2.0", 2.0, styleRange},
        {"0 left", false, "0", false, "0.1", 0.1, styleRange},
        {"emptied and left", false, "", false, "0.1", 0.1, {}},
        {"300 confirmed", true, "300", true, "255", 255, detailRange},
        {"emptied detail left", true, "", false, "1", 1, detailRange},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit *field = c.detail ? dialog->detailField() : dialog->styleField();
        ports->toasts.clear();
        ASSERT_TRUE(typeKeys(field, c.keys));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.keys));
        EXPECT_TRUE(ports->toasts.isEmpty());
        if (c.confirm) {
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            QLineEdit *other = c.detail ? dialog->styleField() : dialog->detailField();
            other->setFocus();
            ASSERT_TRUE(pumpUntil([&] { return other->hasFocus(); }));
        }
        ASSERT_TRUE(pumpUntil([&] { return field->text() == QString::fromUtf8(c.shown); })) << field->text().toStdString();
        if (c.detail) {
            EXPECT_EQ(styles->detail, int(c.stored));
        } else {
            EXPECT_EQ(styles->weight, c.stored);
        }
        EXPECT_EQ(ports->toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
    }
}

// The arrows step from the number the dialog shows: the chosen style's own strength while the
// engine configuration holds another, and a number still being typed.
TEST_F(AdvanceDialogTest, theArrowsStepFromTheShownNumber)
{
    bloc->state().engineConfig->advanced(AIOperateKey::art_fusion)->style_strength = 1.0;
    styles->weight = 0.6;
    bloc->refresh();
    QLineEdit *field = dialog->styleField();
    ASSERT_TRUE(pumpUntil([&] { return field->text() == QStringLiteral("0.6"); }));
    QTest::mouseClick(dialog->upIcon(false), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return field->text() == QStringLiteral("0.7"); }));
    EXPECT_EQ(styles->weight, 0.7);

    // "3" is out of range while typed: the step takes it first (held to 2.0, the top, where up
    // goes no further).
    ports->toasts.clear();
    ASSERT_TRUE(typeKeys(field, "3"));
    ValidHit::resetForTests();
    QTest::mouseClick(dialog->upIcon(false), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return field->text() == QStringLiteral("2.0"); }));
    EXPECT_EQ(styles->weight, 2.0);
    EXPECT_EQ(ports->toasts, QStringList{QStringLiteral("请输入0.1~2.0范围的数")});
}

// The slider's positions are sent rounded to a tenth; the detail row shows for Canny only and
// keeps its value across a model change.
TEST_F(AdvanceDialogTest, theSliderRoundsToATenthAndTheDetailRowFollowsTheModel)
{
    EXPECT_DOUBLE_EQ(AdvanceDialog::styleAtPosition(59), 1.2);
    EXPECT_DOUBLE_EQ(AdvanceDialog::styleAtPosition(0), 0.1);
    EXPECT_DOUBLE_EQ(AdvanceDialog::styleAtPosition(100), 2.0);
    dialog->styleSlider()->setValue(59);
    ASSERT_TRUE(pumpUntil([&] { return styles->weight && *styles->weight == 1.2; }));

    dialog->detailField()->setText(QStringLiteral("120"));
    emit dialog->detailField()->textEdited(QStringLiteral("120"));
    ASSERT_TRUE(pumpUntil([&] { return styles->detail == 120; }));
    const struct {
        int card;
        bool detailShown;
    } steps[] = {{2, false}, {1, false}, {0, true}};
    for (const auto &step : steps) {
        ValidHit::resetForTests();
        QTest::mouseClick(dialog->modelCards().at(step.card), Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return int(styles->fusionModel) == step.card; }));
        TestSupport::drainEvents();
        EXPECT_EQ(dialog->detailRow()->isVisible(), step.detailShown) << step.card;
    }
    EXPECT_EQ(dialog->detailField()->text(), QStringLiteral("120"));
}

// The close icon writes the strengths into the engine's configuration file; without it (the
// close-dialog hot key) the file keeps what it had.
TEST_F(AdvanceDialogTest, theCloseIconWritesTheStrengthsIntoTheEnginesConfiguration)
{
    const std::optional<StableDiffusionAdvanceCfg> before = storedOnDisk();
    ASSERT_TRUE(before);
    dialog->styleSlider()->setValue(AdvanceDialog::positionOfStyle(1.4));
    ASSERT_TRUE(typeKeys(dialog->detailField(), "90"));
    ASSERT_TRUE(pumpUntil([&] { return styles->detail == 90 && styles->weight == 1.4; }));
    // Nothing is written until the close icon.
    EXPECT_EQ(storedOnDisk()->style_strength, before->style_strength);
    EXPECT_EQ(storedOnDisk()->detail_strength, before->detail_strength);

    styles->dialogOpen = true;
    QTest::mouseClick(dialog->closeIcon(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closes == 1; }));
    EXPECT_FALSE(styles->dialogOpen);
    ASSERT_TRUE(pumpUntil([&] { return storedOnDisk()->detail_strength == 90; }));
    EXPECT_DOUBLE_EQ(storedOnDisk()->style_strength.value_or(0), 1.4);
}

// The close icon takes a number still being typed, held to its range, into what it writes.
TEST_F(AdvanceDialogTest, aNumberStillBeingTypedIsWrittenByTheCloseIcon)
{
    ASSERT_TRUE(typeKeys(dialog->styleField(), "0"));
    styles->dialogOpen = true;
    QTest::mouseClick(dialog->closeIcon(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return closes == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return storedOnDisk()->style_strength == 0.1; }));
    EXPECT_EQ(styles->weight, 0.1);
    EXPECT_EQ(ports->toasts, QStringList{QStringLiteral("请输入0.1~2.0范围的数")});
}

// The number fields at display scales 1, 1.0227 (1920 x 1080) and 1.5, in each language: every
// value of each field's range shows whole, and its hint, in a field at least its design size.
TEST_F(AdvanceDialogTest, theNumberFieldsShowEveryValueOfTheirRangeWhole)
{
    QStringList styleValues;
    for (int tenths = 1; tenths <= 20; ++tenths)
        styleValues.append(QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10));
    QStringList detailValues;
    for (int value = 1; value <= 255; ++value)
        detailValues.append(QString::number(value));
    WholeTexts::acrossScalesAndLanguages(*texts, [&](double scale) {
        window->resize(QSizeF(1017 * scale, 720 * scale).toSize());
        AdvanceDialog::Collaborators with;
        with.texts = texts;
        auto *scaled = new AdvanceDialog(*bloc, with, window.get());
        scaled->show();
        TestSupport::settle();
        EXPECT_EQ(WholeTexts::cut(*scaled->styleField(), styleValues), "");
        EXPECT_EQ(WholeTexts::cut(*scaled->detailField(), detailValues), "");
        EXPECT_GE(scaled->styleField()->width(), FusionLook::px(58));
        EXPECT_EQ(scaled->styleField()->height(), FusionLook::px(30));
        delete scaled;
    });
}
