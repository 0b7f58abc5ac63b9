/*
 * Builds a page of labels and buttons once in the constructor, then fills in their texts and icons
 * in render(), which runs again on an UpdateLang event. The buttons sit in two vectors filled in
 * the order of the two choice tables, and render() pairs button and table row by index, so those
 * orders must stay equal. A click starts a coroutine through ErrorGuard::spawn and does not wait
 * for it. With the start-up trace on, showing the page, or redrawing it while visible, leads to
 * recordLayout().
 */
#include "app/stand_in_main_page.h"

#include "core/error_guard.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "fleet/enum_window.h"
#include "fleet/language_switch.h"
#include "fleet/multi_window_launcher.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The order here is the order of the rows on the page; render() finds a row's label again by its
// index.
const std::pair<Lang, LangKey> languageChoices[] = {
    {Lang::zh_CN, LangKey::lang_zh_cn}, {Lang::zh_HK, LangKey::lang_zh_hk}, {Lang::en_US, LangKey::lang_en_us}};

struct WindowChoice {
    EnumWindow kind;
    LangKey title;
    LangImgKey icon;
};
// Made on first use: the window kinds are static objects of another file.
const std::vector<WindowChoice> &windowChoices()
{
    static const std::vector<WindowChoice> choices = {
        {EnumWindow::AI_ENGINE_LIST, LangKey::engine_list, LangImgKey::ic_server},
        {EnumWindow::AI_SD_ADVANCE, LangKey::advanced, LangImgKey::ic_ai_settings},
        {EnumWindow::PS_SETTING, LangKey::photoshop_connection_list, LangImgKey::ic_settings},
        {EnumWindow::ART_MERGE, LangKey::art_merge, LangImgKey::icon_add_circle},
        {EnumWindow::PROMPT_WORD, LangKey::prompt_word_edit, LangImgKey::ic_index_prompt_btn_logo},
        {EnumWindow::CROP_IMG, LangKey::expand_pic, LangImgKey::ic_gallery},
    };
    return choices;
}

QIcon iconOf(const I18N &texts, LangImgKey key)
{
    return QIcon(QPixmap(texts.imgFile(key)));
}

// In the coordinates of the top-level window, which the window manager may still move.
Json centreOf(const QWidget *widget)
{
    // A button of 200 by 40 at (24, 100) in a page that fills its window has its rect centre at
    // (99, 19), as QRect rounds down, and so gives [123, 119].
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    return Json::array({centre.x(), centre.y()});
}

} // namespace

StandInMainPage::StandInMainPage(std::shared_ptr<I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_logo(new QLabel(this))
    , m_slogan(new QLabel(this))
    , m_languageTitle(new QLabel(this))
    , m_windowsTitle(new QLabel(this))
{
    // A child widget does not paint its palette's Window colour unless auto-fill is on. The
    // palette and font set on the page pass down to its labels and buttons; the two headings then
    // get a larger font of their own.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF424242));
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::Button, QColor(0xFF535353));
    colours.setColor(QPalette::ButtonText, Qt::white);
    setPalette(colours);
    QFont font(QString::fromLatin1(FontFamilies::regular));
    font.setPixelSize(qRound(sd(16)));
    setFont(font);
    QFont titleFont = font;
    titleFont.setPixelSize(qRound(sd(20)));
    titleFont.setWeight(QFont::Medium);
    m_languageTitle->setFont(titleFont);
    m_windowsTitle->setFont(titleFont);
    m_logo->setAlignment(Qt::AlignCenter);
    m_slogan->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    const int margin = qRound(sd(24));
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(qRound(sd(10)));
    layout->addWidget(m_logo);
    layout->addWidget(m_slogan);
    layout->addSpacing(qRound(sd(10)));
    layout->addWidget(m_languageTitle);
    for (const auto &[lang, label] : languageChoices) {
        auto *button = new QPushButton(this);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        button->setIconSize(QSize(qRound(sd(16)), qRound(sd(16))));
        layout->addWidget(button);
        m_languages.push_back({lang, button});
        // The inner closure holds its own shared pointer to the texts, so the switch can finish
        // even if the page is deleted meanwhile. The tick does not move here: it follows when
        // UpdateLang brings render() round again.
        connect(button, &QPushButton::clicked, this, [this, lang = lang] {
            ErrorGuard::spawn("switch language", [texts = m_texts, lang]() { return switchLanguage(texts, lang); });
        });
    }
    layout->addSpacing(qRound(sd(10)));
    layout->addWidget(m_windowsTitle);
    for (const WindowChoice &choice : windowChoices()) {
        auto *button = new QPushButton(this);
        button->setIconSize(QSize(qRound(sd(18)), qRound(sd(18))));
        layout->addWidget(button);
        m_windows.push_back({choice.kind.windowName(), button});
        connect(button, &QPushButton::clicked, this, [kind = choice.kind] {
            ErrorGuard::spawn("open tool window", [kind]() { return MultiWindowLauncher::launchMultiWindow(kind); });
        });
    }
    layout->addStretch(1);

    // Subscribed last, when the widgets render() touches exist. The event reports only later
    // changes, so the first drawing is called directly.
    m_languageChanged = registerGlobalEvent<UpdateLang>([this](const UpdateLang &) { render(); });
    render();
}

StandInMainPage::~StandInMainPage()
{
    // The handler holds a bare pointer to this page, so it must be cancelled before the members it
    // draws with are destroyed.
    m_languageChanged.cancel();
}

void StandInMainPage::showEvent(QShowEvent *event)
{
    // The constructor's render() runs while the page is still hidden and records nothing, so the
    // first record comes from here. The timer has the page as its context and is dropped if the
    // page goes first.
    QWidget::showEvent(event);
    // Positions are final once the window has been laid out, on the next turn of the loop.
    QTimer::singleShot(0, this, &StandInMainPage::recordLayout);
}

void StandInMainPage::render()
{
    const I18N &texts = *m_texts;
    const QPixmap logo(texts.imgFile(LangImgKey::logo_name_slogan));
    // Fits the picture inside the box without distorting it: with a box of 165 by 198, a square
    // logo of 330 becomes 165 by 165.
    m_logo->setPixmap(logo.scaled(QSize(qRound(sd(165)), qRound(sd(198))), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_slogan->setText(texts.text(LangKey::login_page_txt2));
    m_languageTitle->setText(texts.text(LangKey::switch_lang));
    for (std::size_t i = 0; i < m_languages.size(); ++i) {
        // If the current language is not in the table, no row gets the chosen icon.
        const bool chosen = m_languages[i].lang == texts.currentLang();
        m_languages[i].button->setIcon(iconOf(texts, chosen ? LangImgKey::ic_agree_1 : LangImgKey::ic_noagree_1));
        m_languages[i].button->setText(texts.text(languageChoices[i].second));
    }
    m_windowsTitle->setText(texts.text(LangKey::ai_draw));
    for (std::size_t i = 0; i < m_windows.size(); ++i) {
        m_windows[i].button->setIcon(iconOf(texts, windowChoices()[i].icon));
        m_windows[i].button->setText(texts.text(windowChoices()[i].title));
    }
    if (isVisible())
        recordLayout();
}

void StandInMainPage::recordLayout()
{
    // Leaves before any work is done, as winId() below would otherwise force Qt to create a native
    // window handle.
    if (!StartupTrace::enabled())
        return;
    // The prefixes keep languages and tool windows apart in one object.
    Json controls = Json::object();
    for (const LanguageRow &row : m_languages)
        controls["lang:" + langCode(row.lang).toStdString()] = centreOf(row.button);
    for (const WindowButton &window : m_windows)
        controls["window:" + window.kind.toStdString()] = centreOf(window.button);
    StartupTrace::record("mainPage", Json{{"windowId", 0},
                                          {"nativeWindow", qulonglong(window()->winId())},
                                          {"lang", langCode(m_texts->currentLang()).toStdString()},
                                          {"title", m_languageTitle->text().toStdString()},
                                          {"controls", controls}});
}
