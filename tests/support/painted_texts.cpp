/*
 * Collects the texts a widget paints by rendering it onto a device whose engine stores text items
 * and ignores all other drawing. The constructor pauses graphics effects, renders once, resumes
 * them and keeps the runs, both as painted and joined without spaces for searching. The result is
 * a snapshot: later changes to the widget do not reach it.
 */
#include "support/painted_texts.h"

#include <QGraphicsEffect>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointer>
#include <QWidget>

namespace {

QString withoutSpaces(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            kept.append(c);
    }
    return kept;
}

// Keeps the text of every text item and draws nothing. It claims every feature, so QPainter hands
// it the text as text instead of turning it into paths first.
class TextKeepingEngine : public QPaintEngine {
public:
    TextKeepingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    // Must be true, or QPainter does not become active on the device and no text arrives.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawRects(const QRect *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        if (!item.text().isEmpty())
            runs.append(item.text());
    }
    Type type() const override { return QPaintEngine::User; }

    QStringList runs;
};

// A device of the widget's size and resolution, so that texts break and elide as on the screen.
class TextKeepingDevice : public QPaintDevice {
public:
    explicit TextKeepingDevice(const QWidget *widget)
        : m_widget(widget)
    {
    }

    // QPaintDevice declares this const yet hands out a non-const engine, which is why m_engine is
    // mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList runs() const { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_widget->width();
        case PdmHeight:
            return m_widget->height();
        case PdmWidthMM:
            return m_widget->widthMM();
        case PdmHeightMM:
            return m_widget->heightMM();
        case PdmNumColors:
            return m_widget->colorCount();
        case PdmDepth:
            return m_widget->depth();
        case PdmDpiX:
            return m_widget->logicalDpiX();
        case PdmDpiY:
            return m_widget->logicalDpiY();
        case PdmPhysicalDpiX:
            return m_widget->physicalDpiX();
        case PdmPhysicalDpiY:
            return m_widget->physicalDpiY();
        case PdmDevicePixelRatio:
            // Whole numbers only: a ratio of 1.5 is cut to 1 here, and the scaled metric below
            // carries the fraction.
            return int(m_widget->devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(m_widget->devicePixelRatioF() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget *m_widget;
    mutable TextKeepingEngine m_engine;
};

} // namespace

PaintedTexts::PaintedTexts(QWidget *widget)
{
    // An effect (a tile's entrance fade) paints its widget into a picture of its own first, where
    // no text reaches this device: the texts are taken without the effects.
    QList<QPointer<QGraphicsEffect>> paused;
    // findChildren() searches all levels but leaves out the widget itself, so it is put in front.
    QList<QWidget *> painted = widget->findChildren<QWidget *>();
    painted.prepend(widget);
    for (QWidget *child : std::as_const(painted)) {
        // Only enabled effects are paused and remembered, so one that was already off stays off
        // afterwards.
        if (QGraphicsEffect *effect = child->graphicsEffect(); effect && effect->isEnabled()) {
            effect->setEnabled(false);
            // Held by QPointer because painting runs the widgets' own code, and an effect deleted
            // meanwhile must not be touched when the others are enabled again.
            paused.append(effect);
        }
    }
    TextKeepingDevice device(widget);
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const QPointer<QGraphicsEffect> &effect : std::as_const(paused)) {
        if (effect)
            effect->setEnabled(true);
    }
    m_runs = device.runs();
    // Joined with nothing between the runs, so a text wrapped into "Save " and "changes" becomes
    // "Savechanges" and is found by shows("Save changes"). A match may therefore also span
    // neighbouring runs of different widgets.
    m_joined = withoutSpaces(m_runs.join(QString()));
}

bool PaintedTexts::shows(const QString &text) const
{
    const QString wanted = withoutSpaces(text);
    // Every string contains the empty one, so without the first check a blank text would always
    // count as shown.
    return !wanted.isEmpty() && m_joined.contains(wanted);
}

QString PaintedTexts::describe() const
{
    return m_runs.join(QStringLiteral(" | "));
}
