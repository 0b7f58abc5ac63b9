#include "support/whole_texts.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

namespace {

QImage picture(QLineEdit &edit)
{
    return edit.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The span from the first to the last column in which two pictures of the same size differ.
int differingSpan(const QImage &a, const QImage &b)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The span of columns `text` inks drawn on its own in `font`, with room all around.
int freeSpan(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    const int room = 2 * metrics.height();
    QImage image(metrics.horizontalAdvance(text) + 2 * room, 3 * metrics.height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(room, metrics.height() + metrics.ascent(), text);
    }
    QImage blank(image.size(), QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return differingSpan(blank, image);
}

} // namespace

namespace WholeTexts {

std::string cut(QLineEdit &edit, const QStringList &texts)
{
    const QString text = edit.text();
    const QString hint = edit.placeholderText();
    // A caret would ink a column of its own; a read-only edit draws none, and keeps its focus (a
    // focus loss may be a step of the window's own, as closing a page input, which has no hint).
    const bool readOnly = edit.isReadOnly();
    edit.setReadOnly(true);
    const bool blocked = edit.blockSignals(true);
    edit.setPlaceholderText(QString());
    edit.setText(QString());
    const QImage blank = picture(edit);

    QStringList lacking;
    // The pictures are of the edit alone: a parent that shows only part of it cuts its texts too.
    for (const QWidget *parent = edit.parentWidget(); parent; parent = parent->parentWidget()) {
        const QRect inParent(edit.mapTo(parent, QPoint(0, 0)), edit.size());
        if (!parent->rect().contains(inParent)) {
            lacking.append(QStringLiteral("the box lies partly outside its ")
                           + QString::fromLatin1(parent->metaObject()->className()) + QStringLiteral(" ")
                           + parent->objectName());
            break;
        }
    }
    const auto check = [&](const QString &shown, const QString &what) {
        const int inked = differingSpan(blank, picture(edit));
        const int whole = freeSpan(edit.font(), shown);
        // A pixel of give: the edit may place the text on another fraction of a pixel.
        if (inked < whole - 1)
            lacking.append(what + shown + QStringLiteral(": ") + QString::number(inked) + QStringLiteral(" of ")
                           + QString::number(whole) + QStringLiteral(" columns in a box ")
                           + QString::number(edit.width()) + QStringLiteral(" wide"));
    };
    for (const QString &value : texts) {
        edit.setText(value);
        check(value, QString());
    }
    edit.setText(QString());
    // A centred edit hides its hint while it has the focus: the hint is what it shows without.
    bool focused = false;
    if (!hint.isEmpty()) {
        focused = edit.hasFocus();
        if (focused)
            edit.clearFocus();
        edit.setPlaceholderText(hint);
        check(hint, QStringLiteral("hint "));
    }

    edit.setPlaceholderText(hint);
    edit.setText(text);
    edit.blockSignals(blocked);
    edit.setReadOnly(readOnly);
    if (focused)
        edit.setFocus();
    return lacking.join(QLatin1Char('\n')).toStdString();
}

void acrossScalesAndLanguages(I18N &texts, const std::function<void(double scale)> &body)
{
    const double factor = ScreenAdapter2::uiFactor();
    for (const double scale : {1.0, 1080.0 / 1056.0, 1.5}) {
        ScreenAdapter2::setUiFactor(0.8 * scale / ScreenAdapter2::scale());
        for (const char *lang : {"zh_CN", "zh_HK", "en_US"}) {
            SCOPED_TRACE(std::string(lang) + " at " + std::to_string(scale));
            TestSupport::runTask(texts.reloadLang(QString::fromLatin1(lang)));
            body(scale);
        }
    }
    ScreenAdapter2::setUiFactor(factor);
}

} // namespace WholeTexts
