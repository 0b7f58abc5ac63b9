/*
 * Stacks two views and shows the one that matches the current value. Taps and setValue both go
 * through showValue, which keeps the flag and the visible view in step. Only a tap calls the
 * callback, so an owner may call setValue from inside it without starting a loop.
 */
#include "ui/controls/image_checkbox.h"

#include "ui/controls/valid_hit.h"

#include <QMouseEvent>
#include <QStackedLayout>

ImageCheckbox::ImageCheckbox(QWidget *trueImage, QWidget *falseImage, bool value,
                             std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_trueImage(trueImage)
    , m_falseImage(falseImage)
    , m_stack(new QStackedLayout(this))
    , m_onChanged(std::move(onChanged))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(trueImage);
    m_stack->addWidget(falseImage);
    // The views take no presses: the whole box is the tap target.
    trueImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    falseImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    // As large as its pictures, wherever it is laid out.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    showValue(value);
}

QSize ImageCheckbox::sizeHint() const
{
    // A view that has been deleted reads as null and is left out; with both gone the size stays
    // invalid.
    QSize size;
    for (const QWidget *image : {m_trueImage.data(), m_falseImage.data()}) {
        if (image)
            size = size.expandedTo(image->sizeHint().expandedTo(image->minimumSize()).boundedTo(image->maximumSize()));
    }
    return size;
}

void ImageCheckbox::setValue(bool value)
{
    showValue(value);
}

void ImageCheckbox::showValue(bool value)
{
    m_shown = value;
    m_stack->setCurrentWidget(value ? m_trueImage.data() : m_falseImage.data());
}

void ImageCheckbox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    QPointer<ImageCheckbox> self(this);
    ValidHit::run([self] {
        if (!self)
            return;
        // Flipped before the callback runs, so a setValue made inside it has the last word.
        self->showValue(!self->m_shown);
        if (self->m_onChanged)
            self->m_onChanged(self->m_shown);
    });
}

#include "moc_image_checkbox.cpp"
