#pragma once

#include "core/base_bloc.h"
#include "enginewin/ai_conn_settings_state.h"

#include <memory>

class AIEngineManager;
class AIFactory;
class I18N;
class IEngineWindowLink;
class TipDialogWidgets;
class UIX;
class WebLinkOpener;

// The logic of the engine connection dialog: it edits one engine-list entry, tests its connection
// and only then stores it (as the current engine); it also deletes an entry after a confirmation.
// A test that ends after the dialog closed still stores the entry: closing does not cancel it.
class AiConnSettingsBloc : public BaseBloc<AiConnSettingsState> {
public:
    static constexpr const char *duplicateHostText = "该引擎地址已存在";
    static constexpr const char *stableDiffusionKind = "Stable Diffusion";
    static constexpr const char *privateKind = "Private Engine";
    static constexpr int nicknameLimit = 40;
    static constexpr int serverNicknameLimit = 20;

    struct Collaborators {
        std::shared_ptr<AIEngineManager> engines;
        std::shared_ptr<AIFactory> factory;
        std::shared_ptr<IEngineWindowLink> link;
        std::shared_ptr<UIX> uix;
        std::shared_ptr<TipDialogWidgets> dialogs;
        // For the display name the nickname input starts with.
        std::shared_ptr<I18N> texts;
        // Opens the dialog's help link.
        std::shared_ptr<const WebLinkOpener> web;
    };

    // `entity` is the caller's entry, edited in place; `isNew` for an entry not in the list yet.
    AiConnSettingsBloc(std::shared_ptr<AIEngineItemEntity> entity, bool isNew, Collaborators collaborators);

    void refresh() override;

    // How the dialog closes itself: its page hands in the closing of its own overlay, so a test
    // that ends after the user closed the dialog closes nothing else.
    void setCloser(std::function<void()> closer) { m_closer = std::move(closer); }

    // The inputs' changes: the host goes to the entry and its engine trimmed, the nickname as typed.
    void setHost(const QString &text);
    void setNickname(const QString &text);
    // The kind shown in the drop-down; choosing Stable Diffusion turns a private entry into one.
    QString kindText() const;
    void chooseKind(const QString &kind);

    // The engine's connection test as every engine window runs it: without a cancellation handle,
    // and a test that ends in an error (or no engine for the entry's kind) counts as failed.
    static QCoro::Task<AITaskResult> testConnection(std::shared_ptr<AbsAIEngine> engine, QString kind);

    // Characters the host input never takes (the CJK unified ideographs), removed from any text.
    static QString filterHost(const QString &text);

private:
    QCoro::Task<> init();
    QCoro::Task<> connectEngine(bool isNew);
    void deleteEntry();
    QCoro::Task<> confirmDelete(AIEngineItemEntity entry, std::shared_ptr<AbsAIEngine> engine);

    std::function<void()> closer() const;

    Collaborators m_c;
    std::function<void()> m_closer;
};
