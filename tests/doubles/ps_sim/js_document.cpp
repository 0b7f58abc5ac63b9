/*
 * Answers a script's reads and calls on one open document by turning script values into arguments
 * for the simulated document and wrapping the results for the script. The object keeps just the
 * document's number and looks the document up again on each access. Property reads go through
 * document(), setters and calls through front(), and their bodies run inside the bridge's
 * guarded(). A call checks its arguments before it changes the document. It refuses through fail,
 * general or notSimulated, and the code after a refusal relies on these not returning.
 */
#include "js_document.h"

#include "js_art_layer.h"
#include "js_art_layers.h"
#include "js_channel.h"
#include "js_channels.h"
#include "js_file.h"
#include "js_jpeg_save_options.h"
#include "js_layers.h"
#include "js_png_save_options.h"
#include "js_selection.h"
#include "script_bridge.h"
#include "script_enums.h"
#include "sim_document.h"
#include "sim_photoshop.h"
#include "sim_picture_files.h"

#include <QFileInfo>

#include <cmath>

namespace {

// These numbers are compared directly with what requireConstant returns, so they must agree with
// the numbers of the script constants. promptToSave, resampleBicubic and anchorMiddleCenter are
// also passed to it as its third argument.
constexpr int bitsOne = 1;
constexpr int extensionNone = 1;
constexpr int extensionUpper = 3;
constexpr int saveChanges = 1;
constexpr int doNotSave = 2;
constexpr int promptToSave = 3;
constexpr int resampleNone = 1;
constexpr int resampleBicubic = 4;
constexpr int anchorMiddleCenter = 5;
// Photoshop's largest canvas side.
constexpr double largestSide = 300000;

// The file a save writes: Photoshop adds the format's extension when the name lacks it.
QString savePath(const QString &path, const QStringList &extensions, int extensionType)
{
    // Lower case makes "photo.PNG" count as having its extension. Only the part after the last dot
    // matters, so "photo.v2" saved as PNG becomes "photo.v2.png".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (extensions.contains(suffix) || extensionType == extensionNone)
        return path;
    // The first entry is the one that gets added, the others are merely accepted: with jpg and
    // jpeg, "photo.jpeg" stays as it is and "photo" becomes "photo.jpg", or "photo.JPG" with
    // extensionUpper.
    const QString extension = extensions.first();
    return path + QLatin1Char('.') + (extensionType == extensionUpper ? extension.toUpper() : extension);
}

} // namespace

QJSValue JsDocument::view(ScriptBridge &bridge, int id)
{
    // The number is part of the key, so document 7 is found under "document:7" and two documents
    // cannot share an object. The factory captures its variables by reference and therefore has to
    // run before this call returns.
    return bridge.cached(QStringLiteral("document:%1").arg(id), [&] { return new JsDocument(bridge, id); });
}

JsDocument::JsDocument(ScriptBridge &bridge, int id)
    : JsObject(bridge, QStringLiteral("Document"))
    , m_id(id)
{
}

// Callers use the result without a null check, so open() has to refuse a missing document itself
// rather than return null.
std::shared_ptr<SimDocument> JsDocument::document() const
{
    return bridge().open(m_id);
}

std::shared_ptr<SimDocument> JsDocument::front(const QString &call) const
{
    // The prefix gives the full name of the call, such as "Document.crop"; setters pass the name
    // of their property.
    return bridge().front(m_id, QStringLiteral("Document.") + call);
}

QJSValue JsDocument::width()
{
    return bridge().guarded([&] {
        const auto doc = document();
        // The last argument tells horizontal from vertical: true for width, false for height. crop
        // and the resize methods make the same split when they call pixels().
        return bridge().length(doc->size().width(), *doc, true);
    });
}

QJSValue JsDocument::height()
{
    return bridge().guarded([&] {
        const auto doc = document();
        return bridge().length(doc->size().height(), *doc, false);
    });
}

QJSValue JsDocument::resolution()
{
    return bridge().guarded([&] { return QJSValue(document()->resolution()); });
}

QJSValue JsDocument::mode()
{
    // The number of SimColorMode is used as the DocumentMode number, and changeMode() casts a
    // ChangeMode number back to SimColorMode. The three numberings must therefore stay aligned.
    return bridge().guarded([&] { return bridge().constant(QStringLiteral("DocumentMode"), int(document()->mode())); });
}

QJSValue JsDocument::bitsPerChannel()
{
    // The bit count itself serves as the constant's number, so a 16-bit document asks for the
    // constant numbered 16.
    return bridge().guarded([&] { return bridge().constant(QStringLiteral("BitsPerChannelType"), document()->bits()); });
}

void JsDocument::setBitsPerChannel(const QJSValue &bits)
{
    bridge().guarded([&] {
        const auto doc = front(QStringLiteral("bitsPerChannel"));
        const int to = bridge().requireConstant(bits, QStringLiteral("BitsPerChannelType"), 0, QStringLiteral("bitsPerChannel"));
        if (to == bitsOne)
            ScriptBridge::notSimulated(QStringLiteral("Converting to 1 bit per channel"));
        // CMYK and 32 bits must never meet in one document. This check guards one way into that
        // state and changeMode() guards the other.
        if (to == 32 && doc->mode() == SimColorMode::cmyk)
            ScriptBridge::general(QStringLiteral("a CMYK document cannot have 32 bits per channel"));
        doc->changeBits(to);
        return QJSValue();
    });
}

QJSValue JsDocument::name()
{
    return bridge().guarded([&] { return QJSValue(document()->name()); });
}

QJSValue JsDocument::id()
{
    return bridge().guarded([&] { return QJSValue(document()->id()); });
}

QJSValue JsDocument::layers()
{
    return bridge().guarded([&] {
        // The result is not used; the call is made for its lookup, so that it comes before a
        // collection is handed out. artLayers, channels and selection do the same.
        document();
        return JsLayers::view(bridge(), m_id);
    });
}

QJSValue JsDocument::artLayers()
{
    return bridge().guarded([&] {
        document();
        return JsArtLayers::view(bridge(), m_id);
    });
}

QJSValue JsDocument::channels()
{
    return bridge().guarded([&] {
        document();
        return JsChannels::view(bridge(), m_id);
    });
}

QJSValue JsDocument::componentChannels()
{
    return bridge().guarded([&] {
        const auto doc = document();
        QList<QJSValue> items;
        // Component channels are addressed by position, not by a stored number: a channel count of
        // 3 gives the channels 0, 1 and 2, in that order.
        for (int i = 0; i < SimColor::channelCount(doc->mode()); ++i)
            items.append(JsChannel::component(bridge(), m_id, i));
        return bridge().array(items);
    });
}

QJSValue JsDocument::activeChannels()
{
    return bridge().guarded([&] {
        const auto doc = document();
        // The target is either the colour channels as a whole or a list of alpha channels, so the
        // script gets one kind or the other and not a mixture.
        if (doc->componentsTargeted())
            return componentChannels();
        QList<QJSValue> items;
        for (int id : doc->targetedChannels())
            items.append(JsChannel::alpha(bridge(), m_id, id));
        return bridge().array(items);
    });
}

void JsDocument::setActiveChannels(const QJSValue &channels)
{
    bridge().guarded([&] {
        const auto doc = front(QStringLiteral("activeChannels"));
        const auto items = bridge().items(channels);
        // An empty list has to stop here: with no components counted it would otherwise reach
        // targetChannels() with nothing to target.
        if (!items || items->isEmpty())
            ScriptBridge::fail(QStringLiteral("Illegal argument: activeChannels takes a list of channels"),
                               ScriptError::illegalArgument);
        int components = 0;
        std::vector<int> alphas;
        for (const QJSValue &item : *items) {
            const auto *channel = bridge().as<JsChannel>(item);
            // Channel numbers and positions are meaningful only within their own document, so a
            // channel object of another document is refused even if its number exists here.
            if (!channel || channel->documentId() != m_id)
                ScriptBridge::fail(QStringLiteral("Illegal argument: a channel of this document expected"),
                                   ScriptError::illegalArgument);
            if (channel->isComponent())
                ++components;
            else
                alphas.push_back(channel->channelId());
        }
        // With three colour channels, a list of three components targets the colours and a list of
        // two alphas targets those two. One component alone, or three components plus an alpha,
        // ends in the last branch.
        if (components == SimColor::channelCount(doc->mode()) && alphas.empty())
            doc->targetComponents();
        else if (components == 0)
            doc->targetChannels(alphas);
        else
            ScriptBridge::notSimulated(QStringLiteral("Targeting some colour channels"));
        return QJSValue();
    });
}

QJSValue JsDocument::activeLayer()
{
    return bridge().guarded([&] { return JsArtLayer::view(bridge(), m_id, document()->activeLayerId()); });
}

void JsDocument::setActiveLayer(const QJSValue &layer)
{
    bridge().guarded([&] {
        const auto doc = front(QStringLiteral("activeLayer"));
        const auto *target = bridge().as<JsArtLayer>(layer);
        // A script may still hold the object of a layer that is gone, so besides the type and the
        // document the layer number itself is looked up.
        if (!target || target->documentId() != m_id || !doc->layer(target->layerId()))
            ScriptBridge::fail(QStringLiteral("Illegal argument: a layer of this document expected"),
                               ScriptError::illegalArgument);
        doc->setActiveLayer(target->layerId());
        return QJSValue();
    });
}

QJSValue JsDocument::selection()
{
    return bridge().guarded([&] {
        document();
        return JsSelection::view(bridge(), m_id);
    });
}

QJSValue JsDocument::duplicate(const QJSValue &name, const QJSValue &mergeLayersOnly)
{
    return bridge().guarded([&] {
        const auto doc = front(QStringLiteral("duplicate"));
        SimPhotoshop &photoshop = bridge().photoshop();
        // Without a name, a document called "photo.png" gives "photo.png copy".
        const QString copyName = name.isUndefined() ? doc->name() + QStringLiteral(" copy") : name.toString();
        // An omitted mergeLayersOnly is undefined, which converts to false, so the layers are
        // merged only on request.
        auto copy = doc->duplicate(photoshop.nextDocumentId(), copyName, mergeLayersOnly.toBool());
        // Ownership of the copy moves to the simulated Photoshop here, so its number is read from
        // what add() returns and not from the moved pointer.
        return view(bridge(), photoshop.add(std::move(copy))->id());
    });
}

QJSValue JsDocument::crop(const QJSValue &bounds, const QJSValue &angle, const QJSValue &width, const QJSValue &height)
{
    return bridge().guarded([&] {
        const auto doc = front(QStringLiteral("crop"));
        const auto items = bridge().items(bounds);
        if (!items || items->size() != 4)
            ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: [left, top, right, bottom] expected"),
                               ScriptError::illegalArgument);
        // An explicit angle of 0 asks for nothing special and is let through.
        if (!angle.isUndefined() && angle.toNumber() != 0)
            ScriptBridge::notSimulated(QStringLiteral("Cropping at an angle"));
        if (!width.isUndefined() || !height.isUndefined())
            ScriptBridge::notSimulated(QStringLiteral("Cropping to a new size"));
        // Each edge is converted from the script's unit and rounded on its own, so the emptiness
        // check below works on whole pixels: edges at 10.2 and 10.4 both become 10 and are
        // refused.
        const int left = int(std::lround(bridge().pixels((*items)[0], *doc, true)));
        const int top = int(std::lround(bridge().pixels((*items)[1], *doc, false)));
        const int right = int(std::lround(bridge().pixels((*items)[2], *doc, true)));
        const int bottom = int(std::lround(bridge().pixels((*items)[3], *doc, false)));
        if (right <= left || bottom <= top)
            ScriptBridge::fail(QStringLiteral("Illegal argument: the crop rectangle is empty"), ScriptError::illegalArgument);
        // The script's right and bottom lie just outside the area, while QRect's second corner
        // lies inside it. [10, 20, 110, 70] becomes the corners (10, 20) and (109, 69), which is
        // 100 by 50 pixels.
        doc->crop(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        return QJSValue();
    });
}

QJSValue JsDocument::flatten()
{
    return bridge().guarded([&] {
        front(QStringLiteral("flatten"))->flatten();
        return QJSValue();
    });
}

// The options object chooses the format. Mode, depth and folder are checked before anything is
// written, and the document takes the new path and name only after the write succeeded.
QJSValue JsDocument::saveAs(const QJSValue &file, const QJSValue &options, const QJSValue &asCopy,
                            const QJSValue &extensionType)
{
    return bridge().guarded([&] {
        const auto doc = front(QStringLiteral("saveAs"));
        const auto *target = bridge().as<JsFile>(file);
        if (!target)
            ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: File expected"), ScriptError::illegalArgument);
        // The 2 is neither extensionNone nor extensionUpper, so with it savePath() adds a missing
        // extension in lower case.
        const int extension = bridge().requireConstant(extensionType, QStringLiteral("Extension"), 2,
                                                       QStringLiteral("argument 4"));
        const QString mode = ScriptEnums::nameOf(QStringLiteral("DocumentMode"), int(doc->mode()));
        QString path;
        bool written = false;
        if (const auto *png = bridge().as<JsPngSaveOptions>(options)) {
            if (doc->mode() != SimColorMode::rgb && doc->mode() != SimColorMode::grayscale)
                ScriptBridge::general(QStringLiteral("PNG cannot hold a document in mode ") + mode);
            if (doc->bits() == 32)
                ScriptBridge::general(QStringLiteral("PNG cannot hold a 32-bit document"));
            path = savePath(target->path(), {QStringLiteral("png")}, extension);
            // Only the folder has to exist; the file itself may be new.
            if (!QFileInfo(QFileInfo(path).path()).isDir())
                ScriptBridge::general(QStringLiteral("the folder of ") + path + QStringLiteral(" does not exist"));
            written = SimPictureFiles::writePng(doc->composite(), path, png->compressionLevel());
        } else if (const auto *jpeg = bridge().as<JsJpegSaveOptions>(options)) {
            if (doc->bits() != 8)
                ScriptBridge::general(QStringLiteral("JPEG holds 8 bits per channel; the document has %1").arg(doc->bits()));
            // CMYK is tested before the general mode check, so that it is reported as not
            // simulated and not as something JPEG cannot hold.
            if (doc->mode() == SimColorMode::cmyk)
                ScriptBridge::notSimulated(QStringLiteral("Saving a CMYK JPEG"));
            if (doc->mode() != SimColorMode::rgb && doc->mode() != SimColorMode::grayscale)
                ScriptBridge::general(QStringLiteral("JPEG cannot hold a document in mode ") + mode);
            path = savePath(target->path(), {QStringLiteral("jpg"), QStringLiteral("jpeg")}, extension);
            if (!QFileInfo(QFileInfo(path).path()).isDir())
                ScriptBridge::general(QStringLiteral("the folder of ") + path + QStringLiteral(" does not exist"));
            // JPEG has no transparency: what is transparent shows the matte (white unless set).
            const double matte = jpeg->matteIsBlack() ? 0.0 : 1.0;
            // The matte is built in the document's own mode from three equal parts, 0.0 for black
            // or 1.0 for white, so it fits grayscale as well as RGB.
            const SimRaster flat = doc->composite().flattened(SimColor::fromRgb(doc->mode(), matte, matte, matte));
            written = SimPictureFiles::writeJpeg(flat, path, jpeg->qualityLevel(), jpeg->isProgressive());
        } else {
            ScriptBridge::notSimulated(QStringLiteral("Saving without PNG or JPEG options"));
        }
        if (!written)
            ScriptBridge::general(QStringLiteral("could not write ") + path);
        // An omitted asCopy converts to false, so a plain save renames the document: "photo" saved
        // as PNG is called "photo.png" from then on. A copy leaves path and name alone.
        if (!asCopy.toBool()) {
            doc->setFilePath(path);
            doc->setName(QFileInfo(path).fileName());
        }
        return QJSValue();
    });
}

QJSValue JsDocument::close(const QJSValue &saving)
{
    return bridge().guarded([&] {
        const auto doc = front(QStringLiteral("close"));
        const int how = bridge().requireConstant(saving, QStringLiteral("SaveOptions"), promptToSave, QStringLiteral("argument 1"));
        // Of the three SaveOptions values only doNotSave gets past this line, which the assertion
        // below restates.
        if (how == saveChanges || how == promptToSave)
            ScriptBridge::notSimulated(QStringLiteral("Closing with SAVECHANGES or PROMPTTOSAVECHANGES"));
        Q_ASSERT(how == doNotSave);
        // doc shares ownership, so the document object stays alive until this body ends even once
        // Photoshop has let go of it.
        bridge().photoshop().close(doc->id());
        return QJSValue();
    });
}

QJSValue JsDocument::paste(const QJSValue &intoSelection)
{
    return bridge().guarded([&] {
        const auto doc = front(QStringLiteral("paste"));
        const auto &clipboard = bridge().photoshop().clipboard();
        if (!clipboard)
            ScriptBridge::general(QStringLiteral("Paste is not available: the clipboard is empty"));
        const bool into = intoSelection.toBool();
        const QRect selected = doc->selectionBounds();
        // A selection is required only for Paste Into. An ordinary paste uses it just for placing
        // the pixels and falls back to the canvas.
        if (into && selected.isEmpty())
            ScriptBridge::general(QStringLiteral("Paste Into needs a selection"));
        if (!doc->componentsTargeted())
            ScriptBridge::notSimulated(QStringLiteral("Pasting into an alpha channel"));
        // The clipboard may come from a document of another mode or depth, so the pixels are
        // converted to this document's before they become a layer.
        const SimRaster content = clipboard->withMode(doc->mode()).withBits(doc->bits());
        // Pasted pixels are centred on the selection (on the canvas without one).
        const QRect target = selected.isEmpty() ? doc->rect() : selected;
        // Rounding down keeps the direction the same for content larger than the target: 5 pixels
        // in 10 start at 2 (from 2.5), and 15 pixels in 10 start at -3 (from -2.5), where integer
        // division would give -2.
        const QPoint at(target.left() + int(std::floor((target.width() - content.size().width()) / 2.0)),
                        target.top() + int(std::floor((target.height() - content.size().height()) / 2.0)));
        // The selection goes along as an image only for Paste Into; otherwise a null image is
        // passed.
        SimLayer &layer = doc->addPastedLayer(content, at, into ? doc->selection() : QImage());
        return JsArtLayer::view(bridge(), m_id, layer.id);
    });
}

QJSValue JsDocument::changeMode(const QJSValue &modeValue, const QJSValue &options)
{
    return bridge().guarded([&] {
        const auto doc = front(QStringLiteral("changeMode"));
        const int to = bridge().requireConstant(modeValue, QStringLiteral("ChangeMode"), 0, QStringLiteral("argument 1"));
        const auto mode = SimColorMode(to);
        // The cast above accepts any number, so this check must come before the mode is used for a
        // conversion.
        if (!SimColor::isSimulated(mode))
            ScriptBridge::notSimulated(QStringLiteral("Changing to mode ") + ScriptEnums::nameOf(QStringLiteral("ChangeMode"), int(mode)));
        if (!options.isUndefined())
            ScriptBridge::notSimulated(QStringLiteral("Mode change options"));
        if (mode == SimColorMode::cmyk && doc->bits() == 32)
            ScriptBridge::general(QStringLiteral("a 32-bit document cannot become CMYK"));
        // Asking for the current mode is valid and leaves the pixels untouched.
        if (mode != doc->mode())
            doc->changeMode(mode);
        return QJSValue();
    });
}

QJSValue JsDocument::resizeImage(const QJSValue &width, const QJSValue &height, const QJSValue &resolution,
                                 const QJSValue &resampleMethod, const QJSValue &amount)
{
    return bridge().guarded([&] {
        const auto doc = front(QStringLiteral("resizeImage"));
        const int method = bridge().requireConstant(resampleMethod, QStringLiteral("ResampleMethod"), resampleBicubic,
                                                    QStringLiteral("argument 4"));
        if (!amount.isUndefined())
            ScriptBridge::notSimulated(QStringLiteral("Resampling with an amount"));
        // Without resampling the pixels stay as they are: width and height are not even looked at,
        // and only the resolution can change.
        if (method != resampleNone) {
            const QSize size = doc->size();
            double w = width.isUndefined() ? 0 : bridge().pixels(width, *doc, true);
            double h = height.isUndefined() ? 0 : bridge().pixels(height, *doc, false);
            // A missing side follows the other in proportion: for a 400 by 300 image, a width of
            // 200 gives a height of 200 * 300 / 400 = 150. With both missing the size stays.
            if (width.isUndefined() && height.isUndefined())
                w = size.width(), h = size.height();
            else if (width.isUndefined())
                w = h * size.width() / size.height();
            else if (height.isUndefined())
                h = w * size.height() / size.width();
            const QSize to(int(std::lround(w)), int(std::lround(h)));
            // This also catches positive sizes that round to nothing, such as a width of 0.4
            // pixels.
            if (to.isEmpty())
                ScriptBridge::fail(QStringLiteral("Illegal argument: the new size is empty"), ScriptError::illegalArgument);
            if (to != size)
                doc->resample(to);
        }
        // The resolution is set last, so the lengths above were converted while the document still
        // had its old one.
        if (!resolution.isUndefined())
            doc->setResolution(resolution.toNumber());
        return QJSValue();
    });
}

QJSValue JsDocument::resizeCanvas(const QJSValue &width, const QJSValue &height, const QJSValue &anchor)
{
    return bridge().guarded([&] {
        const auto doc = front(QStringLiteral("resizeCanvas"));
        const int at = bridge().requireConstant(anchor, QStringLiteral("AnchorPosition"), anchorMiddleCenter,
                                                QStringLiteral("argument 3"));
        const QSize size = doc->size();
        const double w = width.isUndefined() ? size.width() : bridge().pixels(width, *doc, true);
        const double h = height.isUndefined() ? size.height() : bridge().pixels(height, *doc, false);
        // The condition is written as a negation so that NaN, for which each comparison is false,
        // is refused too. It tests the unrounded values, so 0.6 is refused although it would round
        // to 1, and huge values never reach the conversion to int.
        if (!(w >= 1 && h >= 1 && w <= largestSide && h <= largestSide))
            ScriptBridge::fail(QStringLiteral("Illegal argument: the canvas size must lie between 1 and 300000 pixels"),
                               ScriptError::illegalArgument);
        const QSize to(int(std::lround(w)), int(std::lround(h)));
        if (to != size)
            doc->resizeCanvas(to, at);
        return QJSValue();
    });
}

#include "moc_js_document.cpp"
