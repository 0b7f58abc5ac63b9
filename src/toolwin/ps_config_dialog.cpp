/*
 * Builds a fixed-size dialog that edits one installation entry and turns its buttons into events
 * for the bloc. Text changes in either box are written straight into m_request.entry, so save and
 * delete send whatever the entry holds at that moment. A picked file takes the same route: pick()
 * checks it and sets the path box, whose signal then updates the entry. The labels are created
 * empty and retranslate() fills them as the constructor's last step, so the controls it touches
 * must exist by then.
 */
#include "toolwin/ps_config_dialog.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "platform/file_picker.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/icon_tap.h"
#include "ui/controls/image_tap.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/text_styles.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"
#include "ui/window/tool_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr QRgb panelColour = 0xFF535353;
constexpr QRgb boxColour = 0xFF3C3C3C;
constexpr QRgb linkColour = 0xFF2AC4F9;

using DesignPixels::d;

QLabel *textLabel(const QString &text, const TextStyle &style)
{
    // The label has no parent yet; the layout or tap it is handed to takes it over. Its colour
    // goes into WindowText, the palette role a QLabel draws its plain text with.
    auto *label = new QLabel(text);
    label->setFont(style.font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, style.color);
    label->setPalette(colours);
    return label;
}

// A one-line box of the dialog, 44 high, with room at its right for an icon.
QLineEdit *lineBox(const QString &hint, double rightRoom)
{
    auto *box = new QLineEdit;
    box->setFixedHeight(d(44));
    box->setFont(Font_Regular_400(Qt::white, 14).font);
    box->setPlaceholderText(hint);
    // The mask drops the alpha byte, so 0xFF3C3C3C becomes "3c3c3c" after the "#". The other
    // arguments fill the radius, the right padding and the left padding, in that order, because a
    // style sheet lists padding as top, right, bottom, left.
    box->setStyleSheet(QStringLiteral("QLineEdit { background: #%1; color: white; border: none; border-radius: %2px;"
                                      " padding: 0 %3px 0 %4px; }")
                           .arg(boxColour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                           .arg(d(6))
                           .arg(d(rightRoom))
                           .arg(d(12)));
    QPalette colours = box->palette();
    colours.setColor(QPalette::PlaceholderText, QColor(0xFF9E9E9E));
    box->setPalette(colours);
    return box;
}

// A picture button of the dialog: the picture filling 133 x 44 with its text over it.
class PictureButton : public QWidget {
public:
    PictureButton(const QPixmap &picture, const QString &text)
        : m_picture(picture)
        , m_text(text)
    {
        setFixedSize(d(133), d(44));
    }
    void setText(const QString &text)
    {
        // The text is only read while painting, so the widget has to ask for a repaint or the old
        // words would stay on screen.
        m_text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The pixmap is stretched to the whole widget whatever its own size, hence the smooth
        // transform above. A null pixmap leaves just the text, so the button still works without
        // its picture.
        if (!m_picture.isNull())
            painter.drawPixmap(rect(), m_picture);
        const TextStyle style = Font_Semibold_600(20);
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QPixmap m_picture;
    QString m_text;
};

} // namespace

// The two original values are read from m_request because the request parameter has already been
// moved from. This relies on m_request being declared before them in the class, as members are
// initialised in declaration order.
PSConfigDialog::PSConfigDialog(PhotoShopSettingDialogs::ConfigRequest request, Collaborators with, QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_with(std::move(with))
    , m_originalPath(m_request.entry.path)
    , m_originalName(m_request.entry.name)
{
    setObjectName(QStringLiteral("psConfigDialog"));
    setFixedSize(d(377), d(347));
    // paintEvent() draws a rounded panel, and the corners outside it must stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Without a language service the texts are empty and the pictures null, and the dialog is
    // still built.
    const auto text = [this](LangKey key) { return m_with.texts ? m_with.texts->text(key) : QString(); };
    const auto picture = [this](LangImgKey key) {
        return m_with.texts ? packagedPicture(m_with.texts->imgFile(key)) : QPixmap();
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, d(24));
    column->setSpacing(0);
    column->addWidget(ToolBar::subDialogToolbar(m_with.texts, m_with.uix, sd(8)));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(d(24), d(4), d(24), 0);
    body->setSpacing(d(10));
    column->addLayout(body);

    auto *titleRow = new QHBoxLayout;
    m_title = textLabel(QString(), Font_Regular_400(Qt::white, 16));
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    m_howToView = textLabel(QString(), Font_Regular_400(QColor::fromRgba(linkColour), 16));
    // The tap does nothing unless there is both an opener and a valid help address.
    auto *link = new CommonTap(
        [this] {
            if (m_with.web && m_with.helpPage.isValid())
                m_with.web->open(m_with.helpPage);
        },
        m_howToView);
    link->setObjectName(QStringLiteral("howToView"));
    titleRow->addWidget(link);
    body->addLayout(titleRow);

    // The right room of 36 keeps typed text clear of the icon: its margin of 12 and picture width
    // of 14 take 26, which leaves about 10 between them.
    m_path = lineBox(QString(), 36);
    m_path->setObjectName(QStringLiteral("pathBox"));
    m_path->setText(m_request.entry.path);
    // A long path shows from its start, where the drive and folders are.
    m_path->setCursorPosition(0);
    // textChanged also fires for setText() from code, which textEdited would not. pick() depends
    // on that to get its path into the entry.
    connect(m_path, &QLineEdit::textChanged, this, [this](const QString &typed) { m_request.entry.path = typed; });
    // The layout sits on the line edit itself, so the icon becomes a child lying over the box, and
    // the stretch pushes it to the right end.
    auto *pathRow = new QHBoxLayout(m_path);
    pathRow->setContentsMargins(0, 0, d(12), 0);
    pathRow->addStretch(1);
    m_file = new IconTap(
        [this] {
            // The task holds a QPointer instead of a bare this, so it can tell that the dialog has
            // been deleted and then do nothing.
            QPointer<PSConfigDialog> self(this);
            ErrorGuard::spawn("PSConfigDialog::pick", [self]() -> QCoro::Task<> {
                if (self)
                    co_await self->pick();
            });
        },
        new PictureIcon(picture(LangImgKey::ic_file), QSize(d(14), d(12))));
    m_file->setObjectName(QStringLiteral("fileIcon"));
    m_file->setCursor(Qt::PointingHandCursor);
    pathRow->addWidget(m_file, 0, Qt::AlignVCenter);
    body->addWidget(m_path);

    body->addSpacing(d(6));
    m_notesTitle = textLabel(QString(), Font_Regular_400(Qt::white, 16));
    body->addWidget(m_notesTitle);
    // The box starts empty even when the entry has a name; retranslate() shows that name as the
    // placeholder. As no text change is signalled until the user types, saving an untouched box
    // keeps the entry's name.
    m_notes = lineBox(QString(), 12);
    m_notes->setObjectName(QStringLiteral("notesBox"));
    connect(m_notes, &QLineEdit::textChanged, this, [this](const QString &typed) { m_request.entry.name = typed; });
    body->addWidget(m_notes);

    column->addSpacing(d(30));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(d(16));
    buttons->addStretch(1);
    // m_delete stays null when the entry cannot be deleted, so code that uses it has to test it
    // first, as retranslate() does.
    if (m_request.canDelete) {
        m_delete = new ImageTap(
            [this] {
                // The event carries the index together with the entry as edited so far. The dialog
                // does not close itself here.
                if (m_with.bloc)
                    m_with.bloc->add(DeleteEvent{m_request.index, m_request.entry});
            },
            new PictureButton(picture(LangImgKey::bg_conn_del), text(LangKey::delete_)));
        m_delete->setObjectName(QStringLiteral("deleteButton"));
        buttons->addWidget(m_delete);
    }
    m_save = new ImageTap([this] { save(); }, new PictureButton(picture(LangImgKey::bg_conn_active), text(LangKey::save)));
    m_save->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    retranslate();
}

// Sets labels, placeholders and button texts only, so it can run again at any time without
// touching what the user typed.
void PSConfigDialog::retranslate()
{
    const auto text = [this](LangKey key) { return m_with.texts ? m_with.texts->text(key) : QString(); };
    m_title->setText(text(LangKey::ps_install_config));
    m_howToView->setText(text(LangKey::how_to_view));
    m_path->setPlaceholderText(text(LangKey::select_ps_install_path));
    m_notesTitle->setText(text(LangKey::ps_version_notes));
    // The name the entry came with takes precedence over the general hint, which is left for
    // entries without a name.
    m_notes->setPlaceholderText(m_originalName.isEmpty() ? text(LangKey::ps_version_notes_hint) : m_originalName);
    // The casts hold because the constructor wraps a PictureButton in an ImageTap for both
    // buttons. Changing either type there means changing it here too, since static_cast checks
    // nothing at run time.
    if (m_delete)
        static_cast<PictureButton *>(static_cast<ImageTap *>(m_delete)->child())->setText(text(LangKey::delete_));
    static_cast<PictureButton *>(static_cast<ImageTap *>(m_save)->child())->setText(text(LangKey::save));
}

void PSConfigDialog::save()
{
    if (!m_with.bloc)
        return;
    // A negative index means the entry is not in the list yet: -1 sends the add event, while 0 or
    // more sends the modify event for that position. The modify event also carries the path from
    // before the edits, because entry.path may already hold a new one.
    if (m_request.index < 0)
        m_with.bloc->add(SaveAddConfigEvent{m_request.current, m_request.entry});
    else
        m_with.bloc->add(SaveModifyConfigEvent{m_request.current, m_request.index, m_originalPath, m_request.entry});
}

QCoro::Task<> PSConfigDialog::pick()
{
    // The dialog can be destroyed while the picker is open, so members may be used after the wait
    // only once this pointer has been tested.
    QPointer<PSConfigDialog> self(this);
    const std::optional<QString> chosen = co_await FilePicker::open(window());
    // A cancelled picker leaves the dialog as it was, and says nothing.
    if (!self || !chosen)
        co_return;
    // The lookup holds its own share of the language service and does not refer to the dialog.
    // Without a service it returns empty texts, and an empty toast is not shown below.
    const FilePickerUtils::Texts texts = [lang = m_with.texts](LangKey key) { return lang ? lang->text(key) : QString(); };
    const FilePickerUtils::Check check = FilePickerUtils::checkPSExecutable(
        *chosen, m_with.isConfigured, true, FilePickerUtils::currentSystem(), texts);
    // A rejected file leaves the path box and the entry as they were.
    if (!check.ok) {
        if (m_with.uix && !check.toast.isEmpty())
            m_with.uix->showToast(check.toast);
        co_return;
    }
    // The box's textChanged handler copies the path into the entry, so it is not assigned here as
    // well.
    m_path->setText(*chosen);
}

void PSConfigDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(panelColour));
    painter.drawRoundedRect(rect(), sd(8), sd(8));
}

#include "moc_ps_config_dialog.cpp"
