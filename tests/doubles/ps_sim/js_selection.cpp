/*
 * Carries out what a script does with a document's selection. The object holds just the document
 * id; the selection mask itself lives in the SimDocument, which each call fetches anew through the
 * bridge. Each operation checks its arguments first and changes the document, a channel or the
 * clipboard last, so a refused call leaves them as they were. Wrong arguments raise script errors
 * through fail or general, while valid uses the simulation does not cover go to notSimulated.
 */
#include "js_selection.h"

#include "js_channel.h"
#include "js_solid_color.h"
#include "script_bridge.h"
#include "sim_document.h"
#include "sim_photoshop.h"

#include <cmath>

namespace {

// The ColorBlendMode number of NORMAL, the one mode fill accepts.
constexpr int normalBlend = 2;

} // namespace

QJSValue JsSelection::view(ScriptBridge &bridge, int documentId)
{
    // The id in the key gives each document its own Selection object.
    return bridge.cached(QStringLiteral("selection:%1").arg(documentId), [&] { return new JsSelection(bridge, documentId); });
}

JsSelection::JsSelection(ScriptBridge &bridge, int documentId)
    : JsObject(bridge, QStringLiteral("Selection"))
    , m_document(documentId)
{
}

QJSValue JsSelection::bounds()
{
    return bridge().guarded([&] {
        const auto doc = bridge().open(m_document);
        const QRect area = doc->selectionBounds();
        // Without a selected area, reading bounds is an error rather than an empty list, so
        // scripts must be ready to catch it.
        if (area.isEmpty())
            ScriptBridge::fail(QStringLiteral("No such element"), ScriptError::noSuchElement);
        // QRect's right() and bottom() name the last pixel inside, while bounds gives the edge
        // after it: an area from x 10 with width 20 has right() 29 and yields 30. The flag tells
        // length whether the value is horizontal (true) or vertical (false).
        return bridge().array({bridge().length(area.left(), *doc, true), bridge().length(area.top(), *doc, false),
                               bridge().length(area.right() + 1, *doc, true), bridge().length(area.bottom() + 1, *doc, false)});
    });
}

QJSValue JsSelection::select(const QJSValue &region, const QJSValue &type, const QJSValue &feather, const QJSValue &antiAlias)
{
    return bridge().guarded([&] {
        const auto doc = bridge().front(m_document, QStringLiteral("Selection.select"));
        const auto points = bridge().items(region);
        // items gives nothing for a value that is not a list; fewer than three points enclose no
        // area.
        if (!points || points->size() < 3)
            ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: a list of [x, y] points expected"),
                               ScriptError::illegalArgument);
        QPolygonF polygon;
        for (const QJSValue &point : *points) {
            const auto xy = bridge().items(point);
            if (!xy || xy->size() != 2)
                ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: each point is [x, y]"),
                                   ScriptError::illegalArgument);
            // Each coordinate is converted with its own axis, since a percentage depends on the
            // width for x and on the height for y.
            polygon << QPointF(bridge().pixels((*xy)[0], *doc, true), bridge().pixels((*xy)[1], *doc, false));
        }
        const int how = bridge().requireConstant(type, QStringLiteral("SelectionType"), 1, QStringLiteral("argument 2"));
        // Leaving feather out or passing 0 is accepted; NaN differs from 0 and so is turned away
        // with the rest.
        if (!feather.isUndefined() && feather.toNumber() != 0)
            ScriptBridge::notSimulated(QStringLiteral("A feathered selection"));
        // Edges are smoothed unless the script explicitly passes a false value.
        const bool smooth = antiAlias.isUndefined() || antiAlias.toBool();
        // The script's SelectionType number is cast straight to Combine, so the two enumerations
        // must keep the same numbering.
        doc->select(doc->polygonMask(polygon, smooth), SimDocument::Combine(how));
        return QJSValue();
    });
}

QJSValue JsSelection::selectAll()
{
    return bridge().guarded([&] {
        bridge().front(m_document, QStringLiteral("Selection.selectAll"))->selectAll();
        return QJSValue();
    });
}

QJSValue JsSelection::deselect()
{
    return bridge().guarded([&] {
        bridge().front(m_document, QStringLiteral("Selection.deselect"))->deselect();
        return QJSValue();
    });
}

QJSValue JsSelection::invert()
{
    return bridge().guarded([&] {
        bridge().front(m_document, QStringLiteral("Selection.invert"))->invertSelection();
        return QJSValue();
    });
}

QJSValue JsSelection::store(const QJSValue &into, const QJSValue &combination)
{
    return bridge().guarded([&] {
        const auto doc = bridge().front(m_document, QStringLiteral("Selection.store"));
        const auto *target = bridge().as<JsChannel>(into);
        // The channel id is looked up in this document below, so a channel of another document has
        // to be refused here.
        if (!target || target->documentId() != m_document)
            ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: a channel of this document expected"),
                               ScriptError::illegalArgument);
        if (target->isComponent())
            ScriptBridge::general(QStringLiteral("a selection cannot be stored in a colour channel"));
        // A null mask means that nothing is selected, which differs from a mask that exists.
        if (doc->selection().isNull())
            ScriptBridge::general(QStringLiteral("there is no selection to store"));
        // 1 is REPLACE, the only combination simulated: the channel's old content is overwritten,
        // not merged.
        if (bridge().requireConstant(combination, QStringLiteral("SelectionType"), 1, QStringLiteral("argument 2")) != 1)
            ScriptBridge::notSimulated(QStringLiteral("Storing a selection other than REPLACE"));
        // copy() gives the channel pixels of its own, independent of later changes to the
        // selection.
        doc->channel(target->channelId())->plane = doc->selection().copy();
        return QJSValue();
    });
}

QJSValue JsSelection::load(const QJSValue &from, const QJSValue &combination, const QJSValue &inverting)
{
    return bridge().guarded([&] {
        const auto doc = bridge().front(m_document, QStringLiteral("Selection.load"));
        const auto *source = bridge().as<JsChannel>(from);
        if (!source || source->documentId() != m_document)
            ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: a channel of this document expected"),
                               ScriptError::illegalArgument);
        if (source->isComponent())
            ScriptBridge::notSimulated(QStringLiteral("Loading a colour channel as a selection"));
        // Works on a copy so that inverting does not touch the stored channel.
        QImage area = doc->channel(source->channelId())->plane.copy();
        // Partly selected pixels stay partial: in an 8-bit plane 200 becomes 55. Leaving the
        // argument out means no inversion.
        if (inverting.toBool())
            area.invertPixels();
        // Checked before select, so a wrong combination leaves the current selection alone.
        const int how = bridge().requireConstant(combination, QStringLiteral("SelectionType"), 1, QStringLiteral("argument 2"));
        doc->select(area, SimDocument::Combine(how));
        return QJSValue();
    });
}

QJSValue JsSelection::fill(const QJSValue &fillType, const QJSValue &mode, const QJSValue &opacity,
                           const QJSValue &preserveTransparency)
{
    return bridge().guarded([&] {
        const auto doc = bridge().front(m_document, QStringLiteral("Selection.fill"));
        const auto *color = bridge().as<JsSolidColor>(fillType);
        if (!color)
            ScriptBridge::notSimulated(QStringLiteral("Filling with anything but a SolidColor"));
        // Any mode but NORMAL is turned away here, because the fill call below has no parameter
        // for one.
        if (bridge().requireConstant(mode, QStringLiteral("ColorBlendMode"), normalBlend, QStringLiteral("argument 2")) != normalBlend)
            ScriptBridge::notSimulated(QStringLiteral("Filling in a blend mode other than NORMAL"));
        // Opacity left out means fully opaque. The negated test then refuses NaN along with 0 and
        // anything above 100.
        const double percent = opacity.isUndefined() ? 100.0 : opacity.toNumber();
        if (!(percent >= 1.0 && percent <= 100.0))
            ScriptBridge::fail(QStringLiteral("Illegal argument - argument 3: opacity is 1 to 100"), ScriptError::illegalArgument);
        // Scales components from 0..255 to 0..1, so 51 becomes 0.2; an opacity of 50 is likewise
        // passed on as 0.5.
        const double rgb[3] = {color->red() / 255.0, color->green() / 255.0, color->blue() / 255.0};
        doc->fill(rgb, percent / 100.0, preserveTransparency.toBool());
        return QJSValue();
    });
}

QJSValue JsSelection::copy(const QJSValue &merge)
{
    return bridge().guarded([&] {
        const auto doc = bridge().front(m_document, QStringLiteral("Selection.copy"));
        if (!doc->componentsTargeted())
            ScriptBridge::notSimulated(QStringLiteral("Copying from an alpha channel"));
        // With no selection the whole document is copied.
        const QRect area = doc->selection().isNull() ? doc->rect() : doc->selectionBounds();
        SimRaster source;
        // A true merge takes the composite of the document, otherwise only the active layer is the
        // source. Leaving merge out counts as false.
        if (merge.toBool()) {
            source = doc->composite();
        } else {
            const SimLayer *active = doc->layer(doc->activeLayerId());
            source = active->shown();
        }
        // The bounds alone would copy a full rectangle; masking limits the copy to the selection's
        // real shape and its soft edges.
        if (!doc->selection().isNull())
            source = source.masked(doc->selection());
        // The clipboard belongs to the simulated Photoshop and not to the document, so it is
        // shared by all documents on this bridge.
        bridge().photoshop().setClipboard(source.copied(area));
        return QJSValue();
    });
}

#include "moc_js_selection.cpp"
