/*
 * Lays out the invitation screen and keeps the bloc's text controller equal to the filtered
 * contents of the code field. Each edit runs through filterTyped(), which either writes a
 * corrected text back into the field or passes an accepted one on to the controller. The confirm
 * button only adds an event; the bloc then reads the code from the controller, not from the field.
 * While tracing is on, each showing also records where the controls are.
 */
#include "account/invite_view.h"

#include "account/account_look.h"
#include "account/centred_hint_field.h"
#include "account/field_box.h"
#include "account/invite_bloc.h"
#include "account/poster_background.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "ui/controls/image_tap.h"
#include "ui/pictures/picture_text.h"
#include "ui/text_styles.h"
#include "ui/window/tool_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

using AccountLook::px;

InviteView::InviteView(InviteBloc *bloc, std::shared_ptr<I18N> texts, std::function<void(const QString &)> launchWeb,
                       QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("inviteView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *poster = new PosterBackground(m_texts->imgFile(LangImgKey::bg_poster));
    stack->addWidget(poster);

    auto *column = new QVBoxLayout(poster);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ToolBar::mainToolbar(m_texts, false));
    // This stretch and the one under the confirm button share the spare height, so the block from
    // logo to button floats between the title bar and the foot link, with a fixed 100 below the
    // button.
    column->addStretch(1);

    auto *logo = new QLabel;
    logo->setPixmap(AccountLook::picture(*m_texts, LangImgKey::logo_name, QSizeF(161, 189)));
    column->addWidget(logo, 0, Qt::AlignHCenter);

    auto *title = AccountLook::label(m_texts->text(LangKey::invite_page_txt1), 36);
    QFont bold = Font_Medium_500(Qt::white, 36).font;
    bold.setLetterSpacing(QFont::AbsoluteSpacing, sd(2));
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setFixedWidth(px(420));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(px(12));
    auto *line = AccountLook::label(m_texts->text(LangKey::invite_page_txt2), 18);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setFixedWidth(px(420));
    column->addWidget(line, 0, Qt::AlignHCenter);
    column->addSpacing(px(30));

    auto *box = new FieldBox(QSize(px(420), px(66)), sd(10), AccountLook::fieldFill);
    m_code = AccountLook::lineEdit(m_texts->text(LangKey::invite_code_hint), 22, 0, new CentredHintField);
    m_code->setObjectName(QStringLiteral("inviteCode"));
    // Set before textChanged is connected, so a code the controller already holds is shown without
    // a pass through filterTyped().
    m_code->setText(bloc->state().inviteCodeController->text());
    box->row()->addWidget(m_code);
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addSpacing(px(30));

    auto *face = new PictureText(AccountLook::picture(*m_texts, LangImgKey::bg_invite_btn, QSizeF(220, 50)),
                                 m_texts->text(LangKey::confirm), Font_Semibold_600(20));
    face->setFixedSize(px(220), px(50));
    m_confirm = new ImageTap([bloc] { bloc->add(CheckInvitationCodeEvent{}); }, face);
    m_confirm->setObjectName(QStringLiteral("inviteConfirm"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_confirm, 0, Qt::AlignHCenter);
    column->addSpacing(px(100));
    column->addStretch(1);

    m_howTo = AccountLook::link(m_texts->text(LangKey::invite_page_txt3), 20, Qt::white,
                                [launchWeb = std::move(launchWeb)] { launchWeb(Constants::aboutUs()); });
    m_howTo->setObjectName(QStringLiteral("inviteHowTo"));
    column->addWidget(m_howTo, 0, Qt::AlignHCenter);
    column->addSpacing(px(45));

    connect(m_code, &QLineEdit::textChanged, this, &InviteView::filterTyped);
}

QString InviteView::filterCode(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // The test is on UTF-16 units: an ideograph beyond U+FFFF arrives as two surrogates, from
        // U+D800 up, which are kept and count as two of the 30.
        if (c.unicode() < 0x4E00 || c.unicode() > 0x9FA5)
            kept.append(c);
    }
    return kept.left(maxLength);
}

void InviteView::filterTyped(const QString &typed)
{
    const QString filtered = filterCode(typed);
    // For "ab中cd" with the cursor at 3, the filter leaves "abcd" and the part before the cursor
    // becomes "ab", so the cursor goes to 2.
    if (filtered != typed) {
        // The cursor stays after what was typed before it, less what the filter took out there.
        const int cursor = int(std::min(filterCode(typed.left(m_code->cursorPosition())).size(), filtered.size()));
        // The nested call finds nothing more to take out, so it is the one that updates the
        // controller. The cursor is set after it because setText moves the cursor to the end.
        m_code->setText(filtered);
        m_code->setCursorPosition(cursor);
        return; // setText comes back here with the filtered text
    }
    m_bloc->state().inviteCodeController->setText(filtered);
}

void InviteView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Waits for the event loop, since positions read inside the show event could predate the
    // layout.
    QTimer::singleShot(0, this, &InviteView::recordLayout);
}

// For the process tests: where the controls are.
void InviteView::recordLayout()
{
    if (!StartupTrace::enabled())
        return;
    StartupTrace::record("invitePage", Json{{"windowId", 0},
                                            {"nativeWindow", qulonglong(window()->winId())},
                                            {"controls", Json{{"code", StartupTrace::centreOf(m_code)},
                                                              {"confirm", StartupTrace::centreOf(m_confirm)},
                                                              {"howTo", StartupTrace::centreOf(m_howTo)}}}});
}

#include "moc_invite_view.cpp"
