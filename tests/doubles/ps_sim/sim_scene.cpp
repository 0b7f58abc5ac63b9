/*
 * Turns a description of open documents into a ready SimPhotoshop. The description comes from
 * single(), from JSON through fromJson(), or from fields set directly, and build() then creates
 * the documents in list order. For each one it paints the extra layers, adds the background
 * beneath them, picks the active layer and applies the selection. The front document is chosen
 * last, once all of them have been added.
 */
#include "sim_scene.h"

#include <QPainter>

using Json = nlohmann::ordered_json;

namespace {

// Reads [left, top, right, bottom] with right and bottom exclusive, while QRect's corners are
// inclusive, hence the - 1: [10, 20, 110, 70] becomes 100 x 50 pixels. Anything that is not four
// numbers, or that encloses no area, gives nothing.
std::optional<QRect> rectOf(const Json &json)
{
    if (!json.is_array() || json.size() != 4)
        return std::nullopt;
    for (const Json &item : json) {
        if (!item.is_number())
            return std::nullopt;
    }
    const int left = json[0].get<int>(), top = json[1].get<int>(), right = json[2].get<int>(), bottom = json[3].get<int>();
    if (right <= left || bottom <= top)
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QImage ellipse(QSize size, QRect box)
{
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    // Without antialiasing the mask holds only 0 and 255, so the selection has no partly covered
    // edge pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(box));
    return mask;
}

} // namespace

SimScene SimScene::single(QSize size, QRect selection)
{
    SimScene scene;
    Document document;
    document.size = size;
    // An empty rectangle leaves the optional unset, which build() takes as no selection.
    if (!selection.isEmpty())
        document.selection = selection;
    scene.documents.push_back(document);
    return scene;
}

std::optional<SimScene> SimScene::fromJson(const Json &json, QString *error)
{
    // Stores the reason and returns nullopt, so a check can fail in one statement. error must not
    // be null; it is written only on failure.
    auto failed = [error](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    if (!json.is_object() || !json.contains("documents") || !json["documents"].is_array())
        return failed(QStringLiteral("a scene is an object with a list of documents"));
    SimScene scene;
    scene.active = json.value("active", 0);
    // Any text other than "px" selects centimetres.
    scene.rulerUnits = json.value("rulerUnits", "cm") == "px" ? SimPhotoshop::pixels : SimPhotoshop::centimetres;
    for (const Json &item : json["documents"]) {
        Document document;
        document.name = QString::fromStdString(item.value("name", document.name.toStdString()));
        const Json size = item.value("size", Json::array({1024, 768}));
        if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() || !size[1].is_number_integer())
            return failed(QStringLiteral("size is [width, height]"));
        document.size = QSize(size[0].get<int>(), size[1].get<int>());
        const std::string mode = item.value("mode", "rgb");
        if (mode == "rgb")
            document.mode = SimColorMode::rgb;
        else if (mode == "cmyk")
            document.mode = SimColorMode::cmyk;
        else if (mode == "grayscale")
            document.mode = SimColorMode::grayscale;
        else
            return failed(QStringLiteral("unknown mode ") + QString::fromStdString(mode));
        document.bits = item.value("bits", 8);
        if (document.bits != 8 && document.bits != 16 && document.bits != 32)
            return failed(QStringLiteral("bits is 8, 16 or 32"));
        document.resolution = item.value("resolution", 300.0);
        document.zoom = item.value("zoom", 1.0);
        // A selection that is present but malformed rejects the scene, whereas a layer's missing
        // or malformed rect falls back to the whole canvas.
        if (item.contains("selection")) {
            document.selection = rectOf(item["selection"]);
            if (!document.selection)
                return failed(QStringLiteral("selection is [left, top, right, bottom]"));
        }
        document.ellipticSelection = item.value("ellipse", false);
        for (const Json &layerJson : item.value("layers", Json::array())) {
            Layer layer;
            layer.name = QString::fromStdString(layerJson.value("name", "Layer"));
            layer.color = QColor(QString::fromStdString(layerJson.value("color", "#ff0000")));
            const auto area = rectOf(layerJson.value("rect", Json()));
            layer.area = area ? *area : QRect(QPoint(0, 0), document.size);
            layer.visible = layerJson.value("visible", true);
            document.layers.push_back(layer);
        }
        document.activeLayer = item.value("activeLayer", -1);
        scene.documents.push_back(document);
    }
    // An empty document list fails here too, because the default index 0 is already past its end.
    if (scene.active < 0 || scene.active >= int(scene.documents.size()))
        return failed(QStringLiteral("active names no document"));
    return scene;
}

SimPhotoshop SimScene::build() const
{
    SimPhotoshop photoshop;
    photoshop.rulerUnits = rulerUnits;
    std::vector<int> ids;
    for (const Document &spec : documents) {
        auto document = std::make_unique<SimDocument>(photoshop.nextDocumentId(), spec.name, spec.size, spec.mode,
                                                      spec.bits, spec.resolution);
        document->setZoom(spec.zoom);
        // Layers are appended top first and the background last, the order in which activeLayer
        // counts them.
        for (const Layer &spec_layer : spec.layers) {
            QImage paint(spec.size, QImage::Format_ARGB32);
            // A new QImage holds uninitialised pixels, so the area outside the layer's rectangle
            // has to be cleared explicitly.
            paint.fill(Qt::transparent);
            // The unnamed painter is destroyed at the end of this statement, so painting has
            // finished before fromImage() reads the picture.
            QPainter(&paint).fillRect(spec_layer.area, spec_layer.color);
            SimLayer &layer = document->appendLayer(spec_layer.name, SimRaster::fromImage(paint, spec.mode, spec.bits), false);
            layer.visible = spec_layer.visible;
            document->nextLayerNumber();
        }
        const QImage background = spec.background.isNull() ? picture(spec.size) : spec.background;
        document->appendLayer(QStringLiteral("Background"), SimRaster::fromImage(background, spec.mode, spec.bits), true);
        // Worked out after the background is added: with two extra layers, -1 becomes index 2, the
        // background.
        const int active = spec.activeLayer < 0 ? int(document->layers().size()) - 1 : spec.activeLayer;
        document->setActiveLayer(document->layers()[std::size_t(active)].id);
        if (spec.selection) {
            // An ellipse is handed over as a finished mask, a rectangle as a polygon. QRectF keeps
            // the width and height, so the polygon's right and bottom edges fall on the exclusive
            // bounds.
            if (spec.ellipticSelection)
                document->setSelection(ellipse(spec.size, *spec.selection));
            else
                document->selectPolygon(QPolygonF(QRectF(*spec.selection)), false);
        }
        ids.push_back(photoshop.add(std::move(document))->id());
    }
    // add() brings each new document to the front, so the wanted one can only be activated after
    // the loop.
    if (!ids.empty())
        photoshop.activate(ids[std::size_t(active)]);
    return photoshop;
}

QImage SimScene::picture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // The gradient runs from corner to corner and covers the whole image, so no separate fill is
    // needed.
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 90, 200));
    gradient.setColorAt(1, QColor(240, 180, 40));
    painter.fillRect(image.rect(), gradient);
    // At alpha 90 of 255 the grid lines let the gradient show through. They are 32 px apart from
    // 0, so a width of 100 gets them at 0, 32, 64 and 96.
    painter.setPen(QColor(255, 255, 255, 90));
    for (int x = 0; x < size.width(); x += 32)
        painter.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 32)
        painter.drawLine(0, y, size.width(), y);
    return image;
}
