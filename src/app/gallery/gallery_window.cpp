/*
 * Shows one gallery page at a time beside a list of titles, with two language buttons above.
 * Selecting a row leads through showSection() to rebuild(), which drops the old page and builds
 * the chosen one from m_context. switchLanguage() reloads the shared texts in place and ends in
 * the same rebuild(), which is how a new language reaches the page. open() prepares preferences,
 * scale and texts before it creates the window, because pages read their texts while being built.
 */
#include "app/gallery/gallery_window.h"

#include "app/gallery/gallery_sections.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"
#include "ui/dialogs/dialog_box.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/text_styles.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor titleBar = QColor::fromRgba(0xFF424242);

QWidget *topBar(GalleryWindow *window)
{
    auto *bar = new QWidget;
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, titleBar);
    bar->setPalette(palette);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 0);
    row->addWidget(DialogBox::label(QStringLiteral("Pixvane controls gallery"), Font_Medium_500(Qt::white, 18), false));
    row->addStretch();
    // The button callbacks hold the window weakly: it deletes itself on closing, and the guarded
    // pointer then reads null instead of dangling.
    QPointer<GalleryWindow> self(window);
    // Two levels: choose(lang) binds the language and returns the click handler, which starts the
    // switch as a guarded coroutine because a click cannot wait for the reload.
    const auto choose = [self](Lang lang) {
        return [self, lang] {
            ErrorGuard::spawn("gallery: language", [self, lang]() -> QCoro::Task<> {
                if (self)
                    co_await self->switchLanguage(lang);
            });
        };
    };
    const TextStyle text = Font_Semibold_600(14);
    row->addWidget(ButtonWidgets::CommonButton(QStringLiteral("中文"), {ButtonWidgets::plainGrey}, {}, 32,
                                               choose(Lang::zh_CN), text, 96));
    row->addWidget(ButtonWidgets::CommonButton(QStringLiteral("English"), {ButtonWidgets::plainGrey}, {}, 32,
                                               choose(Lang::en_US), text, 96));
    return bar;
}

} // namespace

GalleryWindow::GalleryWindow(std::shared_ptr<I18N> texts, QList<GallerySection> sections, QWidget *parent)
    : QWidget(parent)
    , m_sections(std::move(sections))
    , m_list(new QListWidget)
    , m_area(new QScrollArea)
{
    setWindowTitle(QStringLiteral("Pixvane controls gallery"));
    // Closing destroys the window, so the one that open() creates needs no owner to delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1280, 860);
    m_context.texts = texts;
    QPointer<GalleryWindow> self(this);
    // UIX receives a function that looks the window up, which yields null once the window is gone.
    // The order of these lines matters: the link opener takes the UIX, and the dialogs take both.
    m_context.uix = std::make_shared<UIX>([self] { return self.data(); }, texts);
    m_context.web = std::make_shared<WebLinkOpener>(m_context.uix, texts);
    m_context.dialogs = std::make_shared<TipDialogWidgets>(m_context.uix, DialogTexts::fromI18N(texts), m_context.web);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar(this));
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    column->addLayout(body);

    m_list->setFixedWidth(240);
    m_list->setFont(Font_Regular_400(Qt::white, 15).font);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget { background: #383838; color: #E0E0E0; padding-top: 12px; outline: none; }"
        "QListWidget::item { padding: 12px 18px; border-left: 3px solid transparent; }"
        "QListWidget::item:selected { background: #535353; color: white; border-left: 3px solid #04F1F4; }"));
    for (const GallerySection &section : m_sections)
        m_list->addItem(section.title);
    body->addWidget(m_list);

    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: #2E2E2E; }"));
    // Only the page area has a stretch factor, so it takes all the width beyond the list's 240.
    body->addWidget(m_area, 1);
    // Connected after the list is filled; the first page is built when showSection() selects a
    // row.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { showSection(row); });
}

GalleryWindow::~GalleryWindow()
{
    // The dialogs and toasts are children of this window: their service goes first.
    m_context.dialogs.reset();
    m_context.uix.reset();
}

void GalleryWindow::showSection(int index)
{
    // Also catches the -1 that the list reports when no row is current; the page on show then
    // stays.
    if (index < 0 || index >= m_sections.size())
        return;
    // Selection and page are kept in step by going through the list. With row 0 current,
    // showSection(3) only selects row 3; the signal calls back with 3, the rows now match, and the
    // page is built once.
    if (m_list->currentRow() != index) {
        // Comes back here through currentRowChanged.
        m_list->setCurrentRow(index);
        return;
    }
    rebuild();
}

void GalleryWindow::rebuild()
{
    const int index = m_list->currentRow();
    // A language change before any row is selected has no page to rebuild.
    if (index < 0)
        return;
    // takeWidget() passes ownership to the caller, so the old page is deleted here, before the
    // next one is built, and the two never exist together. On the first call it returns null,
    // which delete accepts.
    delete m_area->takeWidget();
    m_area->setWidget(m_sections[index].build(m_context));
}

QCoro::Task<> GalleryWindow::switchLanguage(Lang lang)
{
    // Reloaded, not chosen: the gallery leaves the user's stored language alone.
    QPointer<GalleryWindow> self(this);
    // A local share keeps the texts alive through the reload even if the window is destroyed
    // meanwhile; self then tells whether there is still a page to rebuild.
    std::shared_ptr<I18N> texts = m_context.texts;
    co_await texts->reloadLang(langCode(lang));
    if (self)
        self->rebuild();
}

QCoro::Task<GalleryWindow *> GalleryWindow::open()
{
    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    ScreenAdapter2::setUiFactor(1.0);
    co_await ScreenAdapter2::initialize(QSizeF(1920, 1056));
    texts->initCurrentLang();
    co_await texts->LoadLangCfg();
    const std::optional<Lang> lang = langFromCode(qEnvironmentVariable("PIXVANE_GALLERY_LANG"));
    // When the code names no language, the one loaded just before stays.
    if (lang)
        co_await texts->reloadLang(langCode(*lang));
    auto *window = new GalleryWindow(texts, gallerySections());
    bool numeric = false;
    const int section = qEnvironmentVariableIntValue("PIXVANE_GALLERY_SECTION", &numeric);
    // An unset or non-numeric value opens section 0. A number outside the list is passed on and
    // ignored by showSection(): with ten sections, 10 opens the window with no page selected.
    window->showSection(numeric ? section : 0);
    window->show();
    co_return window;
}

#include "moc_gallery_window.cpp"
