/*
 * Lays out the content column the Photoshop dialogs build on, with a slot for the dialog's own
 * widgets above an underlined help link.
 */
#include "ui/dialogs/ps_dialog_frame.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/common_tap.h"

#include <QLabel>
#include <QVBoxLayout>

PsDialogFrame::PsDialogFrame(const DialogTexts &texts, std::function<void()> closer, const QString &linkText,
                             std::function<void()> onLink, QWidget *parent)
    : TipDialogFrame(texts, std::move(closer), 16, parent)
    , m_linkText(linkText)
{
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    // The empty body joins the column before the link does, so whatever a derived constructor adds
    // to it later still lands above the link.
    content()->addLayout(m_body);
    content()->addSpacing(qRound(sd(16)));

    QLabel *linkLabel = label(linkText, Font_Regular_400(linkColour, 14, TextDecoration::underline), true);
    // One line: the tap wrapper sizes the label by its width alone.
    linkLabel->setWordWrap(false);
    m_link = new CommonTap(std::move(onLink), linkLabel);
    m_link->setObjectName(QStringLiteral("helpLink"));
    m_link->setCursor(Qt::PointingHandCursor);
    content()->addWidget(m_link, 0, Qt::AlignHCenter);
}

#include "moc_ps_dialog_frame.cpp"
