/*
 * Builds a panel over the generation services and drives it by adding events, then pumping until
 * its state shows the outcome. SetUp and TearDown both reset the process-wide prompt manager, so
 * no case inherits another's. makePanel has to run before generate, which uses the bloc it
 * creates.
 */
#include "panel_fixture.h"

#include "model/history_list_item.h"
#include "model/prompt_manager.h"
#include "sim_document.h"
#include "ui/controls/valid_hit.h"

#include <QImage>
#include <QRegularExpression>

QString PanelLists::filterForbidden(const QString &prompt) const
{
    // A run of ASCII or full-width commas counts as one separator. Pieces are compared whole and
    // untrimmed: with "dog" forbidden, "cat，，dog,bird" becomes "cat,,bird", while " dog" would
    // stay.
    static const QRegularExpression commas(QStringLiteral("[，,]+"));
    QStringList pieces = prompt.split(commas);
    for (QString &piece : pieces)
        if (forbidden.contains(piece))
            piece.clear();
    return pieces.join(QLatin1Char(','));
}

QCoro::Task<> PromptHistoryFile::addHistory(Json item)
{
    auto adding = PromptManager::instance().addHistoryAsync(HistoryListItem::fromJson(item));
    co_await adding;
}

void PanelFixture::SetUp()
{
    GenerationFixture::SetUp();
    PromptManager::resetForTests();
    // The tap guard is the process's: a case's taps on the fixture's clock must not block the next
    // case's, whose clock starts again.
    ValidHit::resetForTests();
}

void PanelFixture::TearDown()
{
    // The panel goes first, while the services it was built on still exist.
    bloc.reset();
    PromptManager::resetForTests();
    GenerationFixture::TearDown();
}

void PanelFixture::makePanel(AIEngineKind kind)
{
    ASSERT_NO_FATAL_FAILURE(makeGenerationServices(kind));
    IndexBloc::Collaborators c;
    c.holder = m_holder;
    c.engines = engines;
    c.factory = factory;
    c.ps = ps;
    c.storage = storage;
    c.remover = remover;
    c.photoshop = gate;
    c.dialogs = dialogs;
    c.windows = windows;
    c.lists = lists;
    c.usage = usage;
    c.promptHistory = std::make_shared<PromptHistoryFile>();
    c.lang = [](const QString &key) { return key; };
    c.engineSink = engineSink;
    // Copied before the move below empties c.
    collaborators = c;
    bloc = std::make_unique<IndexBloc>(std::move(c));
    bloc->add(IndexInitEvent{});
    ASSERT_TRUE(pumpUntil([this] { return bloc->state().connState != AIConnState::connecting; }));
}

bool PanelFixture::generate()
{
    bloc->add(AICreateEvent{});
    // The state is still Normal right after the add, so waiting for Normal alone could end before
    // the create begins. True means idle again, not that a picture was made.
    if (!pumpUntil([this] { return holder().genState != EnumAIState::Normal || !dialogs->shown.isEmpty(); }))
        return false;
    return pumpUntil([this] { return holder().genState == EnumAIState::Normal; });
}

void PanelFixture::expectPlacedOver(const QRect &selection, const QString &aiImg)
{
    ASSERT_TRUE(pumpUntil([&] { return ranCall(QStringLiteral("RunPushImage")); }));
    ASSERT_TRUE(photoshop->waitIdle(10000));
    const SimPhotoshop snapshot = photoshop->snapshot();
    const auto &doc = snapshot.documents().at(0);
    ASSERT_EQ(doc->layers().size(), 2u);
    const SimLayer &placed = doc->layers().front();
    EXPECT_EQ(placed.shown().contentBounds(), selection);
    const QImage result(aiImg);
    ASSERT_FALSE(result.isNull());
    const QColor expected = result.pixelColor(result.width() / 2, result.height() / 2);
    // Channels run from 0 to 1, hence the scaling; an expected red of 200 accepts 188 to 212.
    const std::vector<double> got = placed.shown().colorAt(selection.center());
    EXPECT_NEAR(got[0] * 255, expected.red(), 12);
    EXPECT_NEAR(got[1] * 255, expected.green(), 12);
    EXPECT_NEAR(got[2] * 255, expected.blue(), 12);
}
