/*
 * Edits one engine-list entry, tests its connection, and stores or deletes it in the shared engine
 * list. Events from the dialog's view run the handlers registered in the constructor; these change
 * the current state and call emitClone so that the view renders again. The entry and its engine
 * are shared pointers, and a new host has to reach both of them. Coroutines take a lifeline before
 * they wait and test it before using the object again, since the dialog may close in the meantime.
 * The init event has to run before a connection test, because it obtains the engine to be tested.
 */
#include "enginewin/ai_conn_settings_bloc.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/log_x.h"
#include "engine/ai_engine_kind.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"
#include "winkit/i_engine_window_link.h"

#include <QRegularExpression>

namespace {

// Entries hold their kind as a string, so the comparisons below use these names instead of the
// enum.
const QString stableDiffusionName = AIEngineKindExtension::name(AIEngineKind::stable_diffusion);
const QString privateName = AIEngineKindExtension::name(AIEngineKind::private_server);
const QString serverName = AIEngineKindExtension::name(AIEngineKind::server);

bool hasHostInput(const AIEngineItemEntity &entity)
{
    return entity.engine == stableDiffusionName || entity.engine == privateName;
}

} // namespace

// Reads through the shared entry, so a host written by setHost is seen at once; a state without an
// entry gives an empty text.
QString AiConnSettingsState::trimmedHost() const
{
    return entity ? entity->connectionHost().trimmed() : QString();
}

AiConnSettingsBloc::AiConnSettingsBloc(std::shared_ptr<AIEngineItemEntity> entity, bool isNew, Collaborators collaborators)
    : BaseBloc<AiConnSettingsState>([&] {
        auto state = std::make_unique<AiConnSettingsState>();
        // The parameter is moved away here, so later code has to reach the entry through the
        // state.
        state->entity = std::move(entity);
        state->isNew = isNew;
        return state;
    }())
    , m_c(std::move(collaborators))
{
    on<AiConnSettingsInitEvent>([this](const AiConnSettingsInitEvent &) { return init(); });
    on<AiConnSettingsRefreshEvent>([this](const AiConnSettingsRefreshEvent &) { emitClone(); });
    on<AiConnectEvent>([this](const AiConnectEvent &event) { return connectEngine(event.isNew); });
    on<ConnectDelEvent>([this](const ConnectDelEvent &) { deleteEntry(); });
    // A language change only emits the state again; the view compares the languages itself when it
    // renders.
    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });
}

void AiConnSettingsBloc::refresh()
{
    add(AiConnSettingsRefreshEvent{});
}

QString AiConnSettingsBloc::filterHost(const QString &text)
{
    static const QRegularExpression ideographs(QStringLiteral("[\\x{4e00}-\\x{9fa5}]"));
    QString filtered = text;
    return filtered.remove(ideographs);
}

void AiConnSettingsBloc::setHost(const QString &text)
{
    AiConnSettingsState &state = current();
    const QString host = filterHost(text).trimmed();
    // An entry may have no connection configuration yet; then defCfg makes one around this host.
    if (state.entity->stableDiffusionCfg)
        state.entity->stableDiffusionCfg->host = host;
    else
        state.entity->stableDiffusionCfg = StableDiffusionConnCfg::defCfg(host);
    // The connection test goes through the engine, so changing the entry alone would leave the
    // test on the old host. Until init has run there is no engine to update.
    if (state.aiEngine)
        state.aiEngine->setHost(host);
    emitClone();
}

void AiConnSettingsBloc::setNickname(const QString &text)
{
    // Clearing the input stores an empty text, which is not the same as an absent nickname.
    current().entity->nickname = text;
    emitClone();
}

QString AiConnSettingsBloc::kindText() const
{
    return QString::fromLatin1(state().entity->engine == privateName ? privateKind : stableDiffusionKind);
}

void AiConnSettingsBloc::chooseKind(const QString &kind)
{
    AiConnSettingsState &state = current();
    // The change goes one way only, from a private entry to Stable Diffusion. Choosing the kind
    // already shown, or passing another text, does nothing.
    if (kind != QLatin1String(stableDiffusionKind) || state.entity->engine != privateName)
        return;
    state.entity->engine = stableDiffusionName;
    const QString host = state.trimmedHost();
    // The factory gets the entry after its kind was changed, so it picks the engine for the new
    // kind.
    state.aiEngine = m_c.factory->obtainEngine(*state.entity);
    auto alive = lifeline();
    ErrorGuard::spawn("engine kind", [this, alive, engine = state.aiEngine, host]() -> QCoro::Task<> {
        if (!engine)
            co_return;
        // The load comes first, because it could otherwise replace the host the user sees. The
        // captured shared pointer keeps the engine alive until then, even if the dialog closes.
        co_await engine->loadConfig();
        engine->setHost(host);
        if (alive)
            emitClone();
    });
    emitClone();
}

QCoro::Task<> AiConnSettingsBloc::init()
{
    auto alive = lifeline();
    AiConnSettingsState &state = current();
    const AIEngineItemEntity &entity = *state.entity;
    if (hasHostInput(entity))
        state.hostText = entity.connectionHost();
    // The nickname input starts with the display name in the current language; without a text
    // table it falls back to the bare nickname, or to nothing.
    if (hasHostInput(entity) || entity.engine == serverName)
        state.nicknameText = m_c.texts ? entity.name(m_c.texts->lookup()) : entity.nickname.value_or(QString());
    state.inputsReady = true;
    state.aiEngine = m_c.factory->obtainEngine(entity);
    // Taken out of the state together with the two values below, because emitClone replaces that
    // state.
    const std::shared_ptr<AbsAIEngine> engine = state.aiEngine;
    const bool hostShown = hasHostInput(entity);
    const QString host = state.trimmedHost();
    // The inputs show at once; the configuration only feeds the engine's own copy of the host.
    // (The clone replaces the state `state` refers to.)
    emitClone();
    if (engine) {
        co_await engine->loadConfig();
        // The test must reach the host the input shows: a configuration file that is missing or
        // was written for an older host would otherwise send it to another service.
        if (hostShown)
            engine->setHost(host);
    }
    if (!alive)
        co_return;
    current().viewStat = ViewStat::INITED;
    emitClone();
}

// Turns a missing engine and a thrown error into a failed result with a reason, so callers need to
// look only at isSuc.
QCoro::Task<AITaskResult> AiConnSettingsBloc::testConnection(std::shared_ptr<AbsAIEngine> engine, QString kind)
{
    AITaskResult result;
    if (!engine) {
        result.setFailReason(QStringLiteral("no engine for the kind ") + kind);
        co_return result;
    }
    try {
        result = co_await engine->tryConnect();
    } catch (...) {
        result.setFailReason(ErrorGuard::describeCurrentException());
    }
    co_return result;
}

QCoro::Task<> AiConnSettingsBloc::connectEngine(bool isNew)
{
    auto alive = lifeline();
    // Kept here: the test runs on after the dialog closed, and must still store the entry then.
    const Collaborators c = m_c;
    const std::shared_ptr<AIEngineItemEntity> entity = current().entity;
    const std::shared_ptr<AbsAIEngine> engine = current().aiEngine;
    const std::function<void()> close = closer();
    if (isNew) {
        const QString host = current().trimmedHost();
        // Only a new entry is compared with the list; one being changed already has its place
        // there. A refused entry returns before the busy state is set.
        if (c.engines->checkExist(host)) {
            c.uix->showCenterToast(QString::fromUtf8(duplicateHostText));
            co_return;
        }
    }
    current().isConnecting = true;
    emitClone();

    const AITaskResult result = co_await testConnection(engine, entity->engine);
    // Only the busy state needs the dialog. The steps after it work on the copies taken above.
    if (alive) {
        current().isConnecting = false;
        emitClone();
    }

    if (!result.isSuc()) {
        c.uix->showCenterToastLang(LangKey::tip_conn_error);
        c.link->sendAliLog(QStringLiteral("connection"), QStringLiteral("fail-") + result.msg);
        co_return;
    }
    c.link->sendAliLog(QStringLiteral("connection"), QStringLiteral("success-") + result.msg);
    // The copy fixes what is stored and logged, as the shared entry can still be edited while the
    // calls below wait.
    const AIEngineItemEntity stored = *entity;
    co_await c.engines->add(stored);
    // The engine cannot be null here: testConnection reports a missing one as failed, and that
    // path has returned.
    const bool flushed = co_await engine->flushConfig();
    // The entry is stored and current either way. Without its configuration file the engine
    // would later load the defaults (another host), so the user hears that it needs connecting
    // again; the lists still show the entry that is now current.
    if (flushed) {
        c.uix->showCenterToastLang(LangKey::tip_conn_suc);
    } else {
        LogX::w(QStringLiteral("引擎配置写入失败：") + stored.engine + QStringLiteral(" / ") + stored.id);
        c.uix->showCenterToastLang(LangKey::tip_conn_cfg_unsaved);
    }
    close();
    // Sent after the entry is stored, so that lists reloading on these events find it.
    sendEvent(AIConnectStateEvent{true});
    sendEvent(RefreshEngineListEvent{false, {}});
}

std::function<void()> AiConnSettingsBloc::closer() const
{
    // Without a closer this gives a function that does nothing, so callers can call the result
    // unchecked.
    return m_closer ? m_closer : [] {};
}

void AiConnSettingsBloc::deleteEntry()
{
    const Collaborators c = m_c;
    const AIEngineItemEntity entry = *current().entity;
    const std::shared_ptr<AbsAIEngine> engine = current().aiEngine;
    // Closing ends this object: the confirmation keeps only copies.
    closer()();
    c.dialogs->showDelConnDialog([c, entry, engine] {
        ErrorGuard::spawn("delete engine confirmed", [c, entry, engine]() -> QCoro::Task<> {
            // The store makes the new head current when the removed entry was the current one.
            co_await c.engines->del(entry);
            // Without an engine there is no configuration to delete, but the entry is removed all
            // the same.
            if (engine)
                co_await engine->delConfig();
            c.uix->showCenterToastLang(LangKey::delete_suc);
            sendEvent(RefreshEngineListEvent{false, {}});
        });
    });
}
