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
#include "support/test_support.h"
#include "ui/valid_hit.h"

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
    field->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
    field->clear();
    for (const QString &key : {QStringLiteral("1"), QStringLiteral("."), QStringLiteral("5")}) {
        QTest::keyClicks(field, key);
        TestSupport::drainEvents();
    }
    EXPECT_EQ(field->text(), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(styles->weight.value_or(0), 1.5);
    // A step from the icons shows the new number in the focused field.
    dialog->upIcon(false)->setFocus();
    QTest::mouseClick(dialog->upIcon(false), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return field->text() == QStringLiteral("1.6"); }));
    // Out of range: the clamp shows.
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, QStringLiteral("3"));
    ASSERT_TRUE(pumpUntil([&] { return field->text() == QStringLiteral("2.0"); }));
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
    emit dialog->detailField()->textEdited(QStringLiteral("90"));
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
