#pragma once

#include "account/settings_state.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>
#include <memory>

class I18N;
class QLabel;
class QScrollArea;
class SettingsBloc;
class ToggleSwitch;

// The settings screen: a scrolling list of the user (logo, product name, UID), the invitation row,
// the menu (Photoshop settings, hotkeys, help, about us, version check), the floating-ball row when
// the build shows it and, in development builds, the language and test-window rows; over its foot
// the sign-out text, the divider and the small logo. It renders the logic object's states.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<QString()> uid;
        // The user's own invitation code; empty without login data.
        std::function<QString()> inviteCode;
        std::function<void()> share;
        // Asks whether to sign out; `quit` runs when the user confirms.
        std::function<void(std::function<void()> quit)> confirmSignOut;
        std::function<void(const QString &url)> launchWeb;
        std::function<void()> checkVersion;
        QString helpUrl;
        bool floatingBallRow = false;
        bool developerRows = false;
    };

    SettingsView(SettingsBloc *bloc, std::shared_ptr<I18N> texts, Actions actions, QWidget *parent = nullptr);

    // The row of a menu entry.
    QWidget *menuRow(MenuItemType type) const { return m_menu.at(type); }
    QWidget *inviteRow() const { return m_inviteRow; }
    QWidget *signOutText() const { return m_signOut; }
    QLabel *uidLabel() const { return m_uid; }
    QLabel *inviteCodeLabel() const { return m_code; }
    // Null unless the build shows them.
    ToggleSwitch *floatingBallSwitch() const { return m_floatingBall; }
    QWidget *languageRow() const { return m_languageRow; }
    QWidget *testWindowRow() const { return m_testRow; }
    bool floatingBallOn() const { return m_floatingBallOn; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct RowText {
        QLabel *label;
        std::function<QString()> text;
    };

    QWidget *buildList();
    QWidget *userBlock();
    QWidget *row(const std::function<QString()> &text, std::function<void()> action, QWidget *trailing = nullptr);
    void menuAction(MenuItemType type);
    void placeFoot();
    void render();
    void recordLayout();

    SettingsBloc *m_bloc;
    std::shared_ptr<I18N> m_texts;
    Actions m_actions;
    bool m_floatingBallOn = false;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_uid = nullptr;
    QLabel *m_code = nullptr;
    QWidget *m_inviteRow = nullptr;
    std::map<MenuItemType, QWidget *> m_menu;
    ToggleSwitch *m_floatingBall = nullptr;
    QWidget *m_languageRow = nullptr;
    QWidget *m_testRow = nullptr;
    QWidget *m_signOut = nullptr;
    QLabel *m_signOutLabel = nullptr;
    QWidget *m_foot = nullptr;
    QLabel *m_footLogo = nullptr;
    std::vector<RowText> m_rowTexts;
};
