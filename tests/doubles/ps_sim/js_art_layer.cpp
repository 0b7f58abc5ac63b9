/*
 * Lets scripts read and change one layer, which is found again by document id and layer id on each
 * access. Methods go through layer(), which fails once the layer is gone and, for a change, first
 * asks the bridge for the document as the front one. Pixel changes replace the layer's raster,
 * while move() and remove() change the document's stack. Lengths are converted by the bridge with
 * the document at hand, so they depend on that document.
 */
#include "js_art_layer.h"

#include "js_document.h"
#include "script_bridge.h"
#include "sim_document.h"

#include <cmath>

namespace {

// Numbers of ElementPlacement that move() handles; it reports the others as not simulated.
constexpr int placeAtBeginning = 1;
constexpr int placeAtEnd = 2;
constexpr int placeBefore = 3;
constexpr int placeAfter = 4;
// The centre anchor, which the arithmetic in resize() turns into column 1, row 1.
constexpr int middleCenter = 5;

} // namespace

// Both ids are part of the cache name, so layers of different documents never share an object:
// layer 7 of document 2 is "layer:2:7".
QJSValue JsArtLayer::view(ScriptBridge &bridge, int documentId, int layerId)
{
    return bridge.cached(QStringLiteral("layer:%1:%2").arg(documentId).arg(layerId),
                         [&] { return new JsArtLayer(bridge, documentId, layerId); });
}

JsArtLayer::JsArtLayer(ScriptBridge &bridge, int documentId, int layerId)
    : JsObject(bridge, QStringLiteral("ArtLayer"))
    , m_document(documentId)
    , m_layer(layerId)
{
}

// An empty `call` means a read, which works on a document behind others. A named call goes through
// front(), with the full name such as "ArtLayer.move". The result refers to the document's own
// layer, so assigning through it changes the document.
SimLayer &JsArtLayer::layer(const QString &call) const
{
    const auto doc = call.isEmpty() ? bridge().open(m_document) : bridge().front(m_document, QStringLiteral("ArtLayer.") + call);
    SimLayer *found = doc->layer(m_layer);
    if (!found)
        ScriptBridge::fail(QStringLiteral("The layer no longer exists (the object is invalid)"));
    return *found;
}

QJSValue JsArtLayer::name()
{
    return bridge().guarded([&] { return QJSValue(layer().name); });
}

void JsArtLayer::setName(const QJSValue &name)
{
    bridge().guarded([&] {
        layer(QStringLiteral("name")).name = name.toString();
        return QJSValue();
    });
}

QJSValue JsArtLayer::visible()
{
    return bridge().guarded([&] { return QJSValue(layer().visible); });
}

void JsArtLayer::setVisible(const QJSValue &visible)
{
    bridge().guarded([&] {
        layer(QStringLiteral("visible")).visible = visible.toBool();
        return QJSValue();
    });
}

QJSValue JsArtLayer::opacity()
{
    return bridge().guarded([&] { return QJSValue(layer().opacity); });
}

void JsArtLayer::setOpacity(const QJSValue &opacity)
{
    bridge().guarded([&] {
        const double percent = opacity.toNumber();
        // Written as a negated range test so that NaN, which text such as "abc" converts to, is
        // refused too. It runs before layer() is called, so a bad value changes nothing.
        if (!(percent >= 0 && percent <= 100))
            ScriptBridge::fail(QStringLiteral("Illegal argument: opacity is 0 to 100"), ScriptError::illegalArgument);
        layer(QStringLiteral("opacity")).opacity = percent;
        return QJSValue();
    });
}

QJSValue JsArtLayer::bounds()
{
    return bridge().guarded([&] {
        const auto doc = bridge().open(m_document);
        const QRect content = layer().pixels.contentBounds();
        // A layer without visible content reports four zero lengths instead of failing.
        if (content.isEmpty())
            return bridge().array({bridge().length(0, *doc, true), bridge().length(0, *doc, false),
                                   bridge().length(0, *doc, true), bridge().length(0, *doc, false)});
        // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the outer
        // edge. Content at left 5 with width 10 has right() 14 and reports 15.
        return bridge().array({bridge().length(content.left(), *doc, true), bridge().length(content.top(), *doc, false),
                               bridge().length(content.right() + 1, *doc, true),
                               bridge().length(content.bottom() + 1, *doc, false)});
    });
}

QJSValue JsArtLayer::isBackgroundLayer()
{
    return bridge().guarded([&] { return QJSValue(layer().background); });
}

QJSValue JsArtLayer::id()
{
    return bridge().guarded([&] { return QJSValue(layer().id); });
}

QJSValue JsArtLayer::translate(const QJSValue &deltaX, const QJSValue &deltaY)
{
    return bridge().guarded([&] {
        SimLayer &moved = layer(QStringLiteral("translate"));
        const auto doc = bridge().open(m_document);
        if (moved.background)
            ScriptBridge::general(QStringLiteral("the background layer cannot be moved"));
        // An undefined delta means no movement on that axis. Others are rounded to whole pixels,
        // halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        const int dx = deltaX.isUndefined() ? 0 : int(std::lround(bridge().pixels(deltaX, *doc, true)));
        const int dy = deltaY.isUndefined() ? 0 : int(std::lround(bridge().pixels(deltaY, *doc, false)));
        moved.pixels = moved.pixels.translated(dx, dy);
        // The mask has to travel with the pixels. Copying from (-dx, -dy) at the same size shifts
        // it: with dx 3, column 3 of the new mask is column 0 of the old one, and the uncovered
        // columns are filled with 0.
        if (!moved.mask.isNull())
            moved.mask = moved.mask.copy(QRect(QPoint(-dx, -dy), moved.mask.size()));
        return QJSValue();
    });
}

QJSValue JsArtLayer::resize(const QJSValue &horizontal, const QJSValue &vertical, const QJSValue &anchor)
{
    return bridge().guarded([&] {
        SimLayer &scaled = layer(QStringLiteral("resize"));
        if (scaled.background)
            ScriptBridge::general(QStringLiteral("the background layer cannot be scaled"));
        if (!scaled.mask.isNull())
            ScriptBridge::notSimulated(QStringLiteral("Scaling a layer with a mask"));
        const int at = bridge().requireConstant(anchor, QStringLiteral("AnchorPosition"), middleCenter, QStringLiteral("argument 3"));
        const QRect from = scaled.pixels.contentBounds();
        // Nothing to scale. The anchor has been checked by now, so a wrong one fails even on an
        // empty layer.
        if (from.isEmpty())
            return QJSValue();
        const double sx = horizontal.isUndefined() ? 100.0 : horizontal.toNumber();
        const double sy = vertical.isUndefined() ? 100.0 : vertical.toNumber();
        const QSize size(int(std::lround(from.width() * sx / 100.0)), int(std::lround(from.height() * sy / 100.0)));
        // isEmpty() holds for zero and negative sizes, so this catches negative percentages as
        // well as ones that round down to nothing, such as 10 pixels at 4 percent.
        if (size.isEmpty())
            ScriptBridge::fail(QStringLiteral("Illegal argument: the layer would vanish"), ScriptError::illegalArgument);
        // Anchors run left to right, top to bottom: 1..9.
        const int column = (at - 1) % 3, row = (at - 1) / 3;
        // Column 0 keeps the left edge, 1 the centre and 2 the right edge. Content at left 20, 100
        // wide and scaled to 50, starts at 20, 45 or 70; in the last case the right edge stays at
        // 120.
        const int left = from.left() + int(std::lround((from.width() - size.width()) * column / 2.0));
        const int top = from.top() + int(std::lround((from.height() - size.height()) * row / 2.0));
        const SimRaster content = scaled.pixels.copied(from).scaled(size);
        // The layer keeps its raster size: the scaled content is shifted into place on an empty
        // raster, and whatever falls outside is cut off.
        SimRaster placed(scaled.pixels.size(), scaled.pixels.mode(), scaled.pixels.bits(), true);
        placed.blend(content.copied(QRect(QPoint(-left, -top), placed.size())), 1.0, QImage());
        scaled.pixels = placed;
        return QJSValue();
    });
}

QJSValue JsArtLayer::move(const QJSValue &relativeObject, const QJSValue &insertionLocation)
{
    return bridge().guarded([&] {
        SimLayer &moved = layer(QStringLiteral("move"));
        const auto doc = bridge().open(m_document);
        if (moved.background)
            ScriptBridge::general(QStringLiteral("the background layer cannot be moved"));
        const int where = bridge().requireConstant(insertionLocation, QStringLiteral("ElementPlacement"), 0,
                                                   QStringLiteral("argument 2"));
        // Copied out so that nothing below reads `moved` after the stack has changed.
        const int id = moved.id;
        if (where == placeBefore || where == placeAfter) {
            const auto *relative = bridge().as<JsArtLayer>(relativeObject);
            // Layer ids are looked up in this document, so a layer of another document has to be
            // refused before its id is used.
            if (!relative || relative->documentId() != m_document || !doc->layer(relative->layerId()))
                ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: a layer of this document expected"),
                                   ScriptError::illegalArgument);
            if (relative->layerId() == id)
                return QJSValue();
            // The target index counts with the moved layer already taken out, hence the 1
            // subtracted when it comes from before the relative layer. In A, B, C, D, placing A
            // after C gives 2 + 1 - 1 = 2 and so B, C, A, D; placing D before B gives 1 and so A,
            // D, B, C.
            doc->moveLayer(id, doc->layerIndex(relative->layerId()) + (where == placeAfter ? 1 : 0)
                                   - (doc->layerIndex(id) < doc->layerIndex(relative->layerId()) ? 1 : 0));
        } else if (where == placeAtBeginning || where == placeAtEnd) {
            const auto *relative = bridge().as<JsDocument>(relativeObject);
            if (!relative || relative->documentId() != m_document)
                ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: this layer's document expected"),
                                   ScriptError::illegalArgument);
            doc->moveLayer(id, where == placeAtBeginning ? 0 : int(doc->layers().size()));
        } else {
            ScriptBridge::notSimulated(QStringLiteral("Moving a layer into a group"));
        }
        return QJSValue();
    });
}

QJSValue JsArtLayer::remove()
{
    return bridge().guarded([&] {
        // Called only for its checks: it fails if the layer is already gone, and it goes through
        // front() as other changes do.
        layer(QStringLiteral("remove"));
        const auto doc = bridge().open(m_document);
        if (doc->layers().size() == 1)
            ScriptBridge::general(QStringLiteral("the only layer of a document cannot be deleted"));
        doc->removeLayer(m_layer);
        return QJSValue();
    });
}

#include "moc_js_art_layer.cpp"
