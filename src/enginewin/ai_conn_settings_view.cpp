/*
 * Draws the connection dialog as a form chosen by the entry's kind and passes the user's input to
 * the logic object it owns. The controls are built once; a state change then only runs render,
 * which rebuilds them when the language has changed. The start texts go from the state to the
 * inputs a single time, and after that text flows from the inputs to the logic object. An entry of
 * an unknown kind gets no controls and no size, which render and recordLayout recognise by the
 * null connect button.
 */
#include "enginewin/ai_conn_settings_view.h"

#include "core/i18n.h"
#include "core/json.h"
#include "core/text_controller.h"
#include "engine/ai_engine_kind.h"
#include "enginewin/ai_conn_settings_bloc.h"
#include "enginewin/engine_cards.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "platform/widget_trace.h"
#include "ui/controls/custom_dropdown.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/text_styles.h"
#include "ui/window/tool_bar.h"
#include "winkit/kit_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using DesignPixels::d;

// Returns an input without a parent; the layout it is added to gives it one. A limit of 0 leaves
// Qt's own maximum length in place.
QLineEdit *field(const QString &hint, int maxLength)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setFont(Font_Regular_400(Qt::white, 14).font);
    edit->setFixedHeight(d(36));
    // The style sheet takes six hex digits, so the mask drops the alpha byte: 0xFF414141 becomes
    // #414141. Padding with zeros keeps six digits for a colour whose first digits are 0.
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: #%1; color: white; border: none; border-radius: %2px;"
                                       " padding: 0 %3px; selection-background-color: #5A87FE; }")
                            .arg(AiConnSettingsView::fieldColour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                            .arg(d(6))
                            .arg(d(10)));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(0xFF8A8A8A));
    edit->setPalette(palette);
    return edit;
}

} // namespace

AiConnSettingsView::AiConnSettingsView(std::unique_ptr<AiConnSettingsBloc> bloc, std::shared_ptr<I18N> texts,
                                       std::shared_ptr<UIX> uix, std::shared_ptr<TipDialogWidgets> dialogs,
                                       std::shared_ptr<const WebLinkOpener> web, QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::move(bloc))
    , m_texts(std::move(texts))
    , m_uix(std::move(uix))
    , m_dialogs(std::move(dialogs))
    , m_web(std::move(web))
{
    setObjectName(QStringLiteral("aiConnSettings"));
    // Built before the signal is connected, so a state change cannot meet half-made controls. The
    // direct render below then shows the state the logic object already holds.
    build();
    connect(m_bloc.get(), &BlocBase::stateChanged, this, &AiConnSettingsView::render);
    render();
}

AiConnSettingsView::~AiConnSettingsView()
{
    // The logic object is closed while the view's members still exist; the unique pointer destroys
    // it after this body has run.
    m_bloc->close();
}

void AiConnSettingsView::build()
{
    // Remembered so that render can tell when the texts on screen belong to an older language.
    m_lang = m_texts->currentLang();
    const AIEngineItemEntity &entity = *m_bloc->state().entity;
    const bool server = entity.engine == AIEngineKindExtension::name(AIEngineKind::server);
    const bool form = server || entity.engine == AIEngineKindExtension::name(AIEngineKind::stable_diffusion)
        || entity.engine == AIEngineKindExtension::name(AIEngineKind::private_server);
    if (!form) {
        setFixedSize(0, 0);
        return;
    }
    // The form with a host has a fixed height. The server form gets its height at the end of this
    // method, from what its content needs.
    setFixedWidth(d(server ? 233 : 349));
    if (!server)
        setFixedHeight(d(421));
    const I18N &texts = *m_texts;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, d(16));
    column->setSpacing(0);
    column->addWidget(ToolBar::subDialogToolbar(m_texts, m_uix, sd(12)));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(d(20), d(4), d(20), 0);
    body->setSpacing(d(8));
    // The body takes all the height the toolbar leaves, and the stretch added to it further down
    // pushes the buttons and the help link to the bottom.
    column->addLayout(body, 1);

    body->addWidget(m_dialogs->tipTitle(texts.text(LangKey::ai_engine), texts.text(LangKey::ai_engine_context)));
    if (server) {
        QLabel *kind = KitLabels::label(texts.text(LangKey::pixvane_engine_beta), Font_Regular_400(Qt::white, 14));
        kind->setObjectName(QStringLiteral("serverKind"));
        kind->setFixedHeight(d(36));
        kind->setIndent(d(10));
        // A plain label paints no background, so it is filled with the palette's window colour to
        // look like the input fields.
        kind->setAutoFillBackground(true);
        QPalette palette = kind->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(fieldColour));
        kind->setPalette(palette);
        body->addWidget(kind);
    } else {
        // The drop-down shares this controller, which lets render change the shown kind by setting
        // its text.
        m_kindText = new TextController(m_bloc->kindText(), this);
        CustomDropdownOptions options;
        // Stable Diffusion is the only item offered; a private entry shows its own kind until the
        // user picks it.
        options.items = {QString::fromLatin1(AiConnSettingsBloc::stableDiffusionKind)};
        options.controller = m_kindText;
        options.borderRadius = 6;
        options.excludeSelected = false;
        options.onChanged = [this](const QString &kind) { m_bloc->chooseKind(kind); };
        m_kind = new CustomDropdown(options);
        m_kind->setFixedHeight(d(36));
        body->addWidget(m_kind);
        body->addSpacing(d(6));
        body->addWidget(m_dialogs->tipTitle(texts.text(LangKey::engine_host), texts.text(LangKey::engine_host_context)));
        m_host = field(texts.text(LangKey::engine_host_hint), 0);
        m_host->setObjectName(QStringLiteral("hostInput"));
        // textChanged also fires for setText, so the filtered text set below comes back through
        // this slot, and it is that inner call which reaches setHost. The outer call therefore
        // returns without passing anything on.
        connect(m_host, &QLineEdit::textChanged, this, [this](const QString &text) {
            const QString filtered = AiConnSettingsBloc::filterHost(text);
            // setText moves the cursor to the end, so the wanted position is worked out first.
            // With "ab本c" and the cursor at 3, the sizes are 4 and 3, and the cursor goes to 2,
            // still in front of the c. The lower bound of 0 keeps the position valid.
            if (filtered != text) {
                // Typed or pasted ideographs never show; the cursor stays where the user typed.
                const int cursor = m_host->cursorPosition() - int(text.size() - filtered.size());
                m_host->setText(filtered);
                m_host->setCursorPosition(std::max(0, cursor));
                return;
            }
            m_bloc->setHost(text);
            scheduleRecord();
        });
        body->addWidget(m_host);
    }
    body->addSpacing(d(6));
    body->addWidget(m_dialogs->tipTitle(texts.text(LangKey::engine_nickname), texts.text(LangKey::engine_nickname_context)));
    m_nickname = field(server ? texts.text(LangKey::engine_nickname_hint) : QString(),
                       server ? AiConnSettingsBloc::serverNicknameLimit : AiConnSettingsBloc::nicknameLimit);
    m_nickname->setObjectName(QStringLiteral("nicknameInput"));
    // textEdited fires for the user's edits but not for setText, so filling the input does not
    // write the display name into the entry.
    connect(m_nickname, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_bloc->setNickname(text);
        scheduleRecord();
    });
    body->addWidget(m_nickname);
    body->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(d(12));
    buttons->addStretch(1);
    const QSize buttonSize(d(server ? 160 : 130), d(40));
    // A new entry or a server entry gets no delete button, so m_delete stays null and render has
    // to test it.
    if (!server && !m_bloc->state().isNew) {
        m_delete = new PictureButton(packagedPicture(texts.imgFile(LangImgKey::bg_conn_del)), texts.text(LangKey::delete_),
                                     Qt::white, false, [this] { m_bloc->add(ConnectDelEvent{}); });
        m_delete->setObjectName(QStringLiteral("deleteButton"));
        m_delete->setFixedSize(buttonSize);
        buttons->addWidget(m_delete);
    }
    // Starts with the inactive picture; render chooses the real look right after each build. isNew
    // is read from the state at the moment of the click.
    m_connect = new PictureButton(packagedPicture(texts.imgFile(LangImgKey::bg_conn_inactive)), texts.text(LangKey::connect),
                                  Qt::white, true, [this] { m_bloc->add(AiConnectEvent{m_bloc->state().isNew}); });
    m_connect->setObjectName(QStringLiteral("connectButton"));
    m_connect->setFixedSize(buttonSize);
    buttons->addWidget(m_connect);
    buttons->addStretch(1);
    body->addSpacing(d(12));
    body->addLayout(buttons);
    body->addSpacing(d(10));
    body->addWidget(KitLabels::helpLink(texts.text(LangKey::resolve_conn_error),
                                          KitLabels::helpSection(QStringLiteral("connection-problems")), m_web));
    // Has to come last: the size hint is complete only when the layout holds every control.
    if (server)
        setFixedHeight(sizeHint().height());
}

void AiConnSettingsView::rebuildInLanguage()
{
    // The inputs are the user's: they keep what they hold across the new build.
    const QString host = m_host ? m_host->text() : QString();
    const QString nickname = m_nickname ? m_nickname->text() : QString();
    // A widget can have only one layout, so the old one must go before build installs another.
    // Deleting a layout leaves its widgets alive, which is why the loop removes the direct
    // children as well.
    delete layout();
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    // The controls were destroyed just above. All pointers are cleared because build sets only
    // those its form has, and the others must read as absent.
    m_kindText = nullptr;
    m_kind = nullptr;
    m_host = nullptr;
    m_nickname = nullptr;
    m_connect = nullptr;
    m_delete = nullptr;
    build();
    for (const auto &[input, text] : {std::pair{m_host, host}, std::pair{m_nickname, nickname}}) {
        if (!input)
            continue;
        // The entry already holds these texts. Unblocked, the host's textChanged would call
        // setHost, which emits a new state while this render is still running.
        const QSignalBlocker quiet(input);
        input->setText(text);
    }
}

void AiConnSettingsView::render()
{
    if (m_texts->currentLang() != m_lang && m_connect)
        rebuildInLanguage();
    if (!m_connect)
        return;
    const AiConnSettingsState &state = m_bloc->state();
    // The shown kind is taken from the entry, so it follows the change that chooseKind made there.
    if (m_kindText)
        m_kindText->setText(m_bloc->kindText());
    // The inputs take their texts once, when the start fills them; after that they are the user's.
    // The filled texts are shown only: they reach the entry when the user edits them.
    if (state.inputsReady && !m_filled) {
        // A rebuild does not reset this flag, because it carries the inputs' texts over itself.
        m_filled = true;
        for (const auto &[input, text] : {std::pair{m_host, state.hostText}, std::pair{m_nickname, state.nicknameText}}) {
            if (!input)
                continue;
            // For the host this keeps setText from calling setHost; the nickname's textEdited
            // would stay silent anyway.
            const QSignalBlocker quiet(input);
            input->setText(text);
        }
    }
    const bool hasHost = !state.trimmedHost().isEmpty();
    // While a test runs the button is a box on the inactive picture with the loading animation.
    const bool activeLook = hasHost && !state.isConnecting;
    // The text turns grey only for a missing host. During a test the picture is inactive while the
    // text stays white.
    m_connect->setLook(packagedPicture(m_texts->imgFile(activeLook ? LangImgKey::bg_conn_active : LangImgKey::bg_conn_inactive)),
                       m_texts->text(LangKey::connect), hasHost ? QColor(Qt::white) : QColor(0xFF9E9E9E));
    m_connect->setBusy(state.isConnecting);
    if (m_delete)
        m_delete->setLook(packagedPicture(m_texts->imgFile(LangImgKey::bg_conn_del)), m_texts->text(LangKey::delete_),
                          hasHost ? QColor(Qt::white) : QColor(0xFF9E9E9E));
    scheduleRecord();
}

void AiConnSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleRecord();
}

void AiConnSettingsView::scheduleRecord()
{
    // One record per turn of the event loop, however many changes it saw.
    if (StartupTrace::enabled() && !m_recordPending) {
        m_recordPending = true;
        // The view is the timer's context object, so the call is dropped if the view is destroyed
        // first.
        QTimer::singleShot(0, this, &AiConnSettingsView::recordLayout);
    }
}

void AiConnSettingsView::recordLayout()
{
    // Cleared before the early return too; otherwise a hidden view would block all later records.
    m_recordPending = false;
    if (!isVisible() || !m_connect)
        return;
    // A form without the input records a default Json value, which keeps it apart from an input
    // that is empty.
    const auto textOf = [](const QLineEdit *input) { return input ? Json(input->text().toStdString()) : Json(); };
    StartupTrace::record("engineDialog", Json{{"nativeWindow", qulonglong(window()->winId())},
                                              {"pixelRatio", devicePixelRatioF()},
                                              {"host", textOf(m_host)},
                                              {"nickname", textOf(m_nickname)},
                                              {"controls", Json{{"host", WidgetTrace::centreOf(m_host)},
                                                                {"nickname", WidgetTrace::centreOf(m_nickname)},
                                                                {"kind", WidgetTrace::centreOf(m_kind)}}}});
}

void AiConnSettingsView::paintEvent(QPaintEvent *)
{
    // No mask cuts the corners: a mask keeps or drops whole pixels, and its corners would be
    // stair-stepped at every scale. The title bar rounds its own top corners, and nothing else
    // reaches the panel's edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The toolbar is given the same radius in build; the two must match for the top corners to
    // line up.
    panel.addRoundedRect(QRectF(rect()), sd(12), sd(12));
    painter.fillPath(panel, QColor::fromRgba(panelColour));
}

#include "moc_ai_conn_settings_view.cpp"
