#pragma once

#include "core/lang.h"

#include <QWidget>

#include <memory>

class AiConnSettingsBloc;
class CustomDropdown;
class I18N;
class PictureButton;
class QLineEdit;
class TextController;
class TipDialogWidgets;
class UIX;
class WebLinkOpener;

// The connection dialog's content, by the entry's kind: the Stable Diffusion (and private engine)
// form with kind, host and nickname, or the cloud engine's form with the nickname only. It only
// renders the dialog's state and hands the user's input to its logic object.
class AiConnSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb panelColour = 0xFF535353;
    static constexpr QRgb fieldColour = 0xFF414141;

    // Takes the logic object, which lives and ends with the view.
    AiConnSettingsView(std::unique_ptr<AiConnSettingsBloc> bloc, std::shared_ptr<I18N> texts,
                       std::shared_ptr<UIX> uix, std::shared_ptr<TipDialogWidgets> dialogs,
                       std::shared_ptr<const WebLinkOpener> web, QWidget *parent = nullptr);
    ~AiConnSettingsView() override;

    AiConnSettingsBloc &bloc() const { return *m_bloc; }
    // Null where the form has none (the cloud engine has no host input, kind or delete button).
    QLineEdit *hostInput() const { return m_host; }
    QLineEdit *nicknameInput() const { return m_nickname; }
    CustomDropdown *kindDropdown() const { return m_kind; }
    PictureButton *connectButton() const { return m_connect; }
    PictureButton *deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    // A language change draws every text again.
    void rebuildInLanguage();
    void render();
    // For the process tests: where the inputs lie in the native window, and what they hold.
    void scheduleRecord();
    void recordLayout();

    std::unique_ptr<AiConnSettingsBloc> m_bloc;
    bool m_recordPending = false;
    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<UIX> m_uix;
    std::shared_ptr<TipDialogWidgets> m_dialogs;
    std::shared_ptr<const WebLinkOpener> m_web;
    TextController *m_kindText = nullptr;
    CustomDropdown *m_kind = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_nickname = nullptr;
    PictureButton *m_connect = nullptr;
    PictureButton *m_delete = nullptr;
    bool m_filled = false;
    Lang m_lang = Lang::zh_CN;
};
