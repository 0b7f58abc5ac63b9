/*
 * A vertical column of captioned rows that is closed by a stretch. Each added row goes in just
 * before that stretch, so rows keep the order of the calls and stay packed at the top.
 */
#include "app/gallery/gallery_page.h"

#include "ui/dialogs/dialog_box.h"
#include "ui/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *caption(const QString &text)
{
    QLabel *label = DialogBox::label(text, Font_Regular_400(QColor::fromRgba(0xFFB0B0B0), 13), false);
    label->setContentsMargins(0, 18, 0, 8);
    return label;
}

} // namespace

GalleryPage::GalleryPage(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFF2E2E2E));
    setPalette(palette);
    m_column->setContentsMargins(28, 8, 28, 28);
    m_column->setSpacing(0);
    // Must remain the last item: addRow finds its insertion point by counting back from it.
    m_column->addStretch();
}

void GalleryPage::addRow(const QString &text, const QList<QWidget *> &widgets)
{
    // The stretch's index. On a new page it is 0, so the caption lands at 0, the row at 1 and the
    // stretch moves to 2, where the next call inserts.
    const int at = m_column->count() - 1;
    m_column->insertWidget(at, caption(text));
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    for (QWidget *widget : widgets)
        row->addWidget(widget, 0, Qt::AlignVCenter);
    row->addStretch();
    m_column->insertLayout(at + 1, row);
}

void GalleryPage::addBlock(const QString &text, QWidget *widget)
{
    addRow(text, {widget});
}
