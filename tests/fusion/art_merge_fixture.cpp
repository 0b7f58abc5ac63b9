/*
 * Builds the art fusion logic over doubles and drives it for the tests. makeWindow borrows the
 * base fixture's engine and exported selection, drops that fixture's page, and starts its own
 * logic on the same params and config, returning once the start is done and the engine is
 * connected. fuse needs that connected state and waits for one run, while said joins what the
 * doubles recorded for a failure message.
 */
#include "art_merge_fixture.h"

#include "core/event_bus.h"
#include "fusion/art_style_manager.h"
#include "model/model_events.h"

QCoro::Task<std::optional<QString>> SaveDialog::choose(QString suggestedName)
{
    // Kept before answering, so a cancelled save still leaves the offered name to check.
    offered.append(suggestedName);
    co_return answer;
}

void ArtMergeFixture::TearDown()
{
    // The logic goes before the base fixture ends, whose collaborators it uses.
    art.reset();
    ToolPageFixture::TearDown();
}

PicItem ArtMergeFixture::pickedStyle() const
{
    PicItem style;
    style.img = stylePicture;
    style.picked = true;
    style.resVersion = 1;
    style.extraData = Json{{"prompt", "ink wash"}, {"weight", 0.8}};
    return style;
}

void ArtMergeFixture::makeWindow(AIEngineKind kind, bool withStyle)
{
    ASSERT_NO_FATAL_FAILURE(makePage(kind));
    page.reset();
    const auto [params, config] = exportSelection();
    ArtStyleManager::Collaborators with;
    with.historyPath = [this] { return ArtStyleManager::filePathIn(usrPath); };
    with.cdnBase = [] { return QStringLiteral("https://cdn.invalid/"); };
    with.usageLog = [this](const QString &event, const QString &value) { storeUsage.append(event + ":" + value); };
    styles = std::make_shared<ArtStyleManager>(std::move(with));
    ArtMergeBloc::Collaborators c;
    c.cycle = collaborators;
    c.styles = styles;
    c.ps = ps;
    c.savePaths = saves;
    c.closeTopDialog = [this] { ++topDialogsClosed; };
    c.randomNumber = [] { return 4242u; };
    RouteSettings route;
    route.name = QStringLiteral("ART_MERGE");
    route.arguments = Json{{"params", params.toJson()},
                           {"psConfig", config.toJson()},
                           {"img", (params.outputFolder + params.origin_file_name).toStdString()}};
    auto initial = ArtMergeBloc::stateFrom(route);
    initial->windowController = window;
    art = std::make_unique<ArtMergeBloc>(std::move(initial), std::move(c));
    art->add(ArtMergeInitEvent{});
    ASSERT_TRUE(pumpUntil([this] {
        return art->state().viewStat == ViewStat::INITED && art->state().connState != AIConnState::connecting;
    }));
    // The wait also ends on a failed connection, so the outcome is checked apart.
    ASSERT_EQ(art->state().connState, AIConnState::connected);
    if (!withStyle) {
        dialogs->shown.clear();
        return;
    }
    // The browser's first style: the whole item.
    sendEvent(SetInitPic{stylePicture, pickedStyle()});
    styles->weight = 0.8;
    ASSERT_TRUE(pumpUntil([this] { return art->artState().styleItem->img == stylePicture; }));
    dialogs->shown.clear();
}

bool ArtMergeFixture::fuse()
{
    art->onDoTaskAgain(false);
    // Right after the request ended() can still be true, so the start is awaited first; otherwise
    // the second wait could return at once.
    if (!pumpUntil([this] { return !ended(); }, 10000))
        return false;
    return pumpUntil([this] { return ended(); }, 60000, 50);
}

std::string ArtMergeFixture::said() const
{
    return (dialogs->shown + mainWindowUsage() + ownUsage()).join(" | ").toStdString();
}
