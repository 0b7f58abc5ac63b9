/*
 * Shows the settings list in a scroll area, with the sign-out text and a foot logo laid over its
 * lower end. buildList() makes the rows once with empty labels; render() fills them at the end of
 * the constructor and again whenever the bloc's state changes, so a new language needs no
 * rebuilding. A tapped row either adds an event to the bloc or calls one of the actions.
 * placeFoot() puts the overlay in place after each resize and each render.
 */
#include "account/settings_view.h"

#include "account/account_look.h"
#include "account/settings_bloc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "platform/startup_trace.h"
#include "platform/widget_trace.h"
#include "ui/controls/image_tap.h"
#include "ui/controls/toggle_switch.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using AccountLook::px;

namespace {

constexpr double sideMargin = 20;
constexpr double rowHeight = 50;
// The foot over the list: the divider 20 below the list's end, the logo 10 below the divider and
// 10 above the window's edge; the sign-out text ends 60 above that edge.
constexpr double footHeight = 20 + 1 + 10 + 24 + 10;
constexpr double signOutBottom = 60;

// The order here is the order on the screen, not the enum's. The names go only into object names
// and trace keys. buildList() fills m_menu from this table, and recordLayout() relies on that when
// it looks each type up.
const std::pair<MenuItemType, const char *> menuEntries[] = {
    {MenuItemType::ps_setting, "ps_setting"}, {MenuItemType::hotkey, "hotkey"},
    {MenuItemType::help, "help"},             {MenuItemType::about_us, "about_us"},
    {MenuItemType::check_version, "check_version"},
};

QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // Without this a plain child widget would not paint its palette's Window colour, and the line
    // would not show.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, AccountLook::divider);
    line->setPalette(colours);
    return line;
}

} // namespace

SettingsView::SettingsView(SettingsBloc *bloc, std::shared_ptr<I18N> texts, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("settingsView"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, AccountLook::page);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, and its height too when that is larger than the list
    // needs.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(colours);
    m_scroll->setWidget(buildList());

    // The text comes in render(). The tap around this label is in no layout, so placeFoot() has to
    // size and move it.
    m_signOutLabel = AccountLook::label(QString(), 15, AccountLook::dimText);
    m_signOut = new ImageTap(
        [this] {
            // The tap alone signs nobody out: the bloc hears of it only when the dialog runs this
            // callback.
            m_actions.confirmSignOut([bloc = m_bloc] { bloc->add(SignOutEvent{}); });
        },
        m_signOutLabel, this);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    m_signOut->setCursor(Qt::PointingHandCursor);

    m_foot = new QWidget(this);
    auto *foot = new QVBoxLayout(m_foot);
    foot->setContentsMargins(0, px(20), 0, px(10));
    foot->setSpacing(0);
    foot->addWidget(divider());
    foot->addSpacing(px(10));
    m_footLogo = new QLabel;
    m_footLogo->setPixmap(AccountLook::picture(*m_texts, LangImgKey::logo_name_1, QSizeF(90, 24)));
    foot->addWidget(m_footLogo, 0, Qt::AlignHCenter);

    // Connected once all widgets exist, because render() uses the labels and the foot without
    // checking them.
    connect(bloc, &BlocBase::stateChanged, this, &SettingsView::render);
    render();
}

QWidget *SettingsView::userBlock()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("userBlock"));
    block->setFixedHeight(px(80));
    auto *line = new QHBoxLayout(block);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(14));
    auto *logo = new QLabel;
    logo->setPixmap(AccountLook::picture(*m_texts, LangImgKey::ic_logo_round, QSizeF(80, 80)));
    line->addWidget(logo);
    auto *names = new QVBoxLayout;
    names->setSpacing(px(6));
    names->addStretch(1);
    names->addWidget(AccountLook::label(QStringLiteral("Pixvane"), 19));
    m_uid = AccountLook::label(QString(), 14, AccountLook::dimText);
    m_uid->setObjectName(QStringLiteral("uid"));
    m_uid->setTextInteractionFlags(Qt::TextSelectableByMouse);
    names->addWidget(m_uid);
    names->addStretch(1);
    line->addLayout(names, 1);
    return block;
}

// Builds one row: the text on the left, then the trailing widget if there is one and, for a row
// with an action, an arrow. The text is a function kept in m_rowTexts, so render() can ask for it
// again in the current language. With an action the caller gets the ImageTap around the face, so
// the name it sets belongs to the whole tappable row.
QWidget *SettingsView::row(const std::function<QString()> &text, std::function<void()> action, QWidget *trailing)
{
    auto *face = new QWidget;
    face->setFixedHeight(px(rowHeight));
    auto *line = new QHBoxLayout(face);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(8));
    QLabel *label = AccountLook::label(QString(), 15);
    m_rowTexts.push_back({label, text});
    line->addWidget(label);
    line->addStretch(1);
    if (trailing)
        line->addWidget(trailing);
    // An empty function counts as false: the floating-ball row passes {} and gets neither arrow
    // nor tap, so only its switch reacts.
    if (!action)
        return face;
    auto *arrow = new QLabel;
    arrow->setPixmap(AccountLook::picture(*m_texts, LangImgKey::ic_arrow_right, QSizeF(14, 14)));
    line->addWidget(arrow);
    auto *tap = new ImageTap(std::move(action), face);
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

QWidget *SettingsView::buildList()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(px(sideMargin), px(24), px(sideMargin), 0);
    column->setSpacing(0);
    column->addWidget(userBlock());
    column->addSpacing(px(16));

    m_code = AccountLook::label(QString(), 14, AccountLook::dimText);
    m_code->setObjectName(QStringLiteral("inviteCode"));
    m_inviteRow = row([texts = m_texts] { return texts->text(LangKey::invite_qrcode_share); },
                      [this] { m_actions.share(); }, m_code);
    m_inviteRow->setObjectName(QStringLiteral("inviteRow"));
    column->addWidget(m_inviteRow);
    column->addWidget(divider());

    for (const auto &[type, name] : menuEntries) {
        std::function<QString()> text;
        if (type == MenuItemType::hotkey)
            text = [] { return QStringLiteral("快捷键"); };
        else {
            const LangKey key = type == MenuItemType::ps_setting ? LangKey::ps_setting
                : type == MenuItemType::help                     ? LangKey::help_link
                : type == MenuItemType::about_us                 ? LangKey::about_us
                                                                 : LangKey::check_version;
            text = [texts = m_texts, key] { return texts->text(key); };
        }
        // The capture type = type makes a plain copy, since C++17 does not let a lambda capture a
        // structured binding directly.
        QWidget *entry = row(text, [this, type = type] { menuAction(type); });
        entry->setObjectName(QStringLiteral("row:") + QLatin1String(name));
        m_menu[type] = entry;
        column->addWidget(entry);
    }

    if (m_actions.floatingBallRow) {
        m_floatingBall = new ToggleSwitch(QSize(px(50), px(20)), m_floatingBallOn, [this](bool on) {
            // Stored first, because render() sets the switch from this member and would otherwise
            // turn it back.
            m_floatingBallOn = on;
            render();
        });
        m_floatingBall->setObjectName(QStringLiteral("floatingBall"));
        column->addWidget(row([] { return QStringLiteral("悬浮球"); }, {}, m_floatingBall));
    }
    if (m_actions.developerRows) {
        column->addWidget(divider());
        m_languageRow = row([texts = m_texts] { return texts->text(LangKey::switch_lang); },
                            [bloc = m_bloc] { bloc->add(ChangeLangEvent{}); });
        m_languageRow->setObjectName(QStringLiteral("languageRow"));
        column->addWidget(m_languageRow);
        m_testRow = row([texts = m_texts] { return texts->text(LangKey::test_window); },
                        [bloc = m_bloc] { bloc->add(TestEvent{}); });
        m_testRow->setObjectName(QStringLiteral("testWindowRow"));
        column->addWidget(m_testRow);
    }
    // Room for the sign-out text and the foot, which lie over the list's end.
    column->addSpacing(px(signOutBottom + 40));
    // In a tall window the spare height goes here instead of between the rows.
    column->addStretch(1);
    return list;
}

// Tool windows go through the bloc as events, while links and the version check go straight to the
// actions. With no default case, a compiler can warn when a new menu type is left out.
void SettingsView::menuAction(MenuItemType type)
{
    switch (type) {
    case MenuItemType::ps_setting:
        m_bloc->add(PSSettingEvent{});
        break;
    case MenuItemType::hotkey:
        m_bloc->add(HotkeyEvent{});
        break;
    case MenuItemType::help:
        m_actions.launchWeb(m_actions.helpUrl);
        break;
    case MenuItemType::about_us:
        m_actions.launchWeb(Constants::aboutUs());
        break;
    case MenuItemType::check_version:
        m_actions.checkVersion();
        break;
    }
}

void SettingsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFoot();
}

// Places the overlapping parts by hand, as no layout holds them. With sizes unscaled, a widget 600
// high and a sign-out text 20 high, the foot starts at 600 - 65 = 535 and the text runs from 520
// to 540.
void SettingsView::placeFoot()
{
    m_scroll->setGeometry(rect());
    const int footTall = px(footHeight);
    m_foot->setGeometry(0, height() - footTall, width(), footTall);
    m_foot->raise();
    const QSize text = m_signOut->sizeHint();
    m_signOut->setGeometry((width() - text.width()) / 2, height() - px(signOutBottom) - text.height(), text.width(),
                           text.height());
    // Raised after the foot, because the text's lower end reaches 5 into the foot's empty top
    // margin and the foot would otherwise take the taps there.
    m_signOut->raise();
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &SettingsView::recordLayout);
}

void SettingsView::render()
{
    m_uid->setText(QStringLiteral("UID : ") + m_actions.uid());
    m_code->setText(m_actions.inviteCode());
    for (const RowText &row : m_rowTexts)
        row.label->setText(row.text());
    m_signOutLabel->setText(m_texts->text(LangKey::signout));
    if (m_floatingBall)
        m_floatingBall->setOn(m_floatingBallOn);
    // A new text can change the size hint by which placeFoot() centres the label, so the label is
    // placed again after each render.
    m_signOut->adjustSize();
    placeFoot();
    // A hidden page records nothing here; showEvent() does it once the page is shown.
    if (isVisible())
        QTimer::singleShot(0, this, &SettingsView::recordLayout);
}

// For the process tests: what the screen shows and where its controls are in the window.
void SettingsView::recordLayout()
{
    // Visibility is checked again because the page may have been hidden between the timer's start
    // and this call.
    if (!StartupTrace::enabled() || !isVisible())
        return;
    Json controls{{"invite", WidgetTrace::centreOf(m_inviteRow)},
                  {"signOut", WidgetTrace::centreOf(m_signOut)},
                  {"user", WidgetTrace::centreOf(m_uid)},
                  {"floatingBall", WidgetTrace::centreOf(m_floatingBall)},
                  {"language", WidgetTrace::centreOf(m_languageRow)},
                  {"testWindow", WidgetTrace::centreOf(m_testRow)}};
    for (const auto &[type, name] : menuEntries)
        controls[std::string("row:") + name] = WidgetTrace::centreOf(m_menu.at(type));
    // The logo's pixels against the size it is drawn at: a display of two pixels per logical
    // pixel wants twice as many.
    const QPixmap logo = m_footLogo->pixmap();
    // A logo of 180x48 pixels with a pixel ratio of 2 is shown at 90x24.
    const QSizeF logoShown = logo.deviceIndependentSize();
    StartupTrace::record("settingsPage", Json{{"windowId", 0},
                                              {"nativeWindow", qulonglong(window()->winId())},
                                              {"lang", langCode(m_texts->currentLang()).toStdString()},
                                              {"uid", m_uid->text().toStdString()},
                                              {"inviteCode", m_code->text().toStdString()},
                                              {"signOutText", m_signOutLabel->text().toStdString()},
                                              {"footLogo", Json{{"shown", {logoShown.width(), logoShown.height()}},
                                                                {"pixels", {logo.width(), logo.height()}}}},
                                              {"controls", controls}});
}

#include "moc_settings_view.cpp"
