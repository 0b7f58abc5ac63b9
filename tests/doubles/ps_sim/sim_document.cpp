/*
 * Keeps a document's layers, alpha channels and selection as canvas-sized pixel planes and edits
 * them together. Operations that change the geometry go through all of these, so that they stay
 * aligned with each other. Layers and channels are found by id, and both draw their ids from one
 * counter, which leaves 0 free to mean no active layer. Painting takes its coverage from the
 * selection and its destination from the targeting state. A null selection means nothing is
 * selected, and fill() then covers the whole canvas.
 */
#include "sim_document.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// White depends on the mode: 1 in each channel for grey and RGB, but 0 in all four inks for CMYK.
std::vector<double> white(SimColorMode mode)
{
    return SimColor::fromRgb(mode, 1, 1, 1);
}

QImage plane(QSize size, int fill)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(fill);
    return image;
}

// Parts of `area` outside the image come out as 0, which means hidden in a mask and unselected in
// a selection. Null stays null, as it stands for no mask or no selection.
QImage copiedPlane(const QImage &image, QRect area)
{
    return image.isNull() ? QImage() : image.copy(area);
}

// Smooth scaling may return another pixel format, while the loops here read one byte per pixel,
// hence the conversion back.
QImage scaledPlane(const QImage &image, QSize size)
{
    return image.isNull() ? QImage()
                          : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

SimDocument::SimDocument(int id, const QString &name, QSize size, SimColorMode mode, int bits, double resolution)
    : m_id(id)
    , m_name(name)
    , m_size(size)
    , m_mode(mode)
    , m_bits(bits)
    , m_resolution(resolution)
{
}

std::unique_ptr<SimDocument> SimDocument::clone() const
{
    auto copy = std::make_unique<SimDocument>(*this);
    return copy;
}

// The pointer goes into m_layers, so adding, removing or moving a layer can leave it dangling or
// pointing at another layer. Keep the id across such calls and look it up again.
SimLayer *SimDocument::layer(int id)
{
    const int at = layerIndex(id);
    return at < 0 ? nullptr : &m_layers[std::size_t(at)];
}

const SimLayer *SimDocument::layer(int id) const
{
    const int at = layerIndex(id);
    return at < 0 ? nullptr : &m_layers[std::size_t(at)];
}

int SimDocument::layerIndex(int id) const
{
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        if (m_layers[i].id == id)
            return int(i);
    }
    return -1;
}

SimLayer &SimDocument::appendLayer(const QString &name, SimRaster pixels, bool background)
{
    SimLayer layer;
    layer.id = ++m_nextId;
    layer.name = name;
    layer.background = background;
    layer.pixels = std::move(pixels);
    m_layers.push_back(std::move(layer));
    // Just the first layer becomes active by itself; later ones go below it without changing the
    // active layer.
    if (m_activeLayer == 0)
        m_activeLayer = m_layers.back().id;
    return m_layers.back();
}

SimLayer &SimDocument::addLayerAboveActive()
{
    SimLayer layer;
    layer.id = ++m_nextId;
    layer.name = QStringLiteral("Layer %1").arg(nextLayerNumber());
    layer.pixels = SimRaster(m_size, m_mode, m_bits, true);
    // Inserting at the active layer's own index pushes that layer down by one: with the active one
    // at 2, the new layer takes 2 and the old one moves to 3. Without an active layer the index is
    // -1 and is raised to 0, the top.
    const int at = std::max(0, layerIndex(m_activeLayer));
    m_layers.insert(m_layers.begin() + at, std::move(layer));
    m_activeLayer = m_layers[std::size_t(at)].id;
    return m_layers[std::size_t(at)];
}

SimLayer &SimDocument::addPastedLayer(const SimRaster &content, QPoint at, const QImage &mask)
{
    SimLayer &layer = addLayerAboveActive();
    // The area is in the content's coordinates, hence the minus: with `at` (10, 5) it starts at
    // (-10, -5), which puts the content's first pixel at (10, 5). Taking m_size keeps the layer as
    // large as the canvas.
    layer.pixels = content.copied(QRect(-at, m_size));
    layer.mask = mask;
    return layer;
}

void SimDocument::removeLayer(int id)
{
    const int at = layerIndex(id);
    if (at < 0)
        return;
    m_layers.erase(m_layers.begin() + at);
    // After the erase, `at` is the index of the layer that was below, which becomes active. If the
    // bottom one went, the new last layer does: removing index 2 of three gives min(2, 1) = 1.
    if (m_activeLayer == id)
        m_activeLayer = m_layers.empty() ? 0 : m_layers[std::size_t(std::min<int>(at, int(m_layers.size()) - 1))].id;
}

void SimDocument::moveLayer(int id, int index)
{
    const int at = layerIndex(id);
    if (at < 0)
        return;
    SimLayer moved = std::move(m_layers[std::size_t(at)]);
    m_layers.erase(m_layers.begin() + at);
    // The index counts positions after the layer has been taken out: moving A to 1 in A, B, C
    // gives B, A, C. Values out of range end at the top or bottom.
    index = std::clamp(index, 0, int(m_layers.size()));
    m_layers.insert(m_layers.begin() + index, std::move(moved));
}

SimChannel *SimDocument::channel(int id)
{
    for (SimChannel &c : m_channels) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

SimChannel &SimDocument::addChannel()
{
    SimChannel channel;
    channel.id = ++m_nextId;
    channel.name = QStringLiteral("Alpha %1").arg(++m_channelNumber);
    channel.plane = plane(m_size, 0);
    m_channels.push_back(std::move(channel));
    return m_channels.back();
}

void SimDocument::removeChannel(int id)
{
    std::erase_if(m_channels, [id](const SimChannel &c) { return c.id == id; });
    // A removed channel must not stay targeted. When no alpha channel is left as a target,
    // painting returns to the colour channels.
    std::erase(m_targetedChannels, id);
    if (m_targetedChannels.empty())
        m_componentsTargeted = true;
}

void SimDocument::targetComponents()
{
    m_componentsTargeted = true;
    m_targetedChannels.clear();
}

void SimDocument::targetChannels(const std::vector<int> &ids)
{
    m_componentsTargeted = false;
    m_targetedChannels = ids;
}

void SimDocument::setSelection(const QImage &selection)
{
    m_selection = selection;
    // A plane with no selected pixel is stored as null, so that isNull() alone answers whether
    // there is a selection. The member is assigned first because selectionBounds() reads it.
    if (!m_selection.isNull() && selectionBounds().isEmpty())
        m_selection = QImage();
}

QImage SimDocument::polygonMask(const QPolygonF &polygon, bool antiAlias) const
{
    QImage mask = plane(m_size, 0);
    QPainter painter(&mask);
    // With antialiasing, edge pixels get values between 0 and 255 and count as partly selected.
    // drawPolygon() fills by the odd-even rule, so an area that a self-crossing outline encloses
    // twice stays unselected.
    painter.setRenderHint(QPainter::Antialiasing, antiAlias);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(polygon);
    painter.end();
    return mask;
}

void SimDocument::selectPolygon(const QPolygonF &polygon, bool antiAlias)
{
    setSelection(polygonMask(polygon, antiAlias));
}

void SimDocument::select(const QImage &area, Combine how)
{
    // Without a current selection, extending yields `area` and diminishing yields nothing.
    // Intersecting goes on to the loop, where the minimum with an all-0 plane is 0 everywhere, and
    // setSelection() turns that into null.
    if (how == Combine::replace || (m_selection.isNull() && how != Combine::intersect)) {
        setSelection(how == Combine::diminish ? QImage() : area);
        return;
    }
    QImage out = m_selection.isNull() ? plane(m_size, 0) : m_selection.copy();
    for (int y = 0; y < m_size.height(); ++y) {
        uchar *current = out.scanLine(y);
        const uchar *added = area.constScanLine(y);
        for (int x = 0; x < m_size.width(); ++x) {
            switch (how) {
            case Combine::extend:
                current[x] = std::max(current[x], added[x]);
                break;
            case Combine::diminish:
                // Scales by what `added` leaves over: 200 diminished by 51 is 200 * 204 / 255 =
                // 160. The product is computed as int, so it doesn't overflow a byte.
                current[x] = uchar(current[x] * (255 - added[x]) / 255);
                break;
            default:
                current[x] = std::min(current[x], added[x]);
            }
        }
    }
    setSelection(out);
}

void SimDocument::selectAll()
{
    m_selection = plane(m_size, 255);
}

void SimDocument::deselect()
{
    m_selection = QImage();
}

void SimDocument::invertSelection()
{
    // No selection counts as all 0, so inverting it selects everything. Inverting a full selection
    // gives all 0, which setSelection() stores as null.
    QImage inverted = m_selection.isNull() ? plane(m_size, 0) : m_selection.copy();
    inverted.invertPixels();
    setSelection(inverted);
}

QRect SimDocument::selectionBounds() const
{
    if (m_selection.isNull())
        return {};
    // The bounds start inside out so that the first selected pixel replaces them; `right` still at
    // -1 means that none was found.
    int left = m_size.width(), top = m_size.height(), right = -1, bottom = -1;
    for (int y = 0; y < m_size.height(); ++y) {
        const uchar *row = m_selection.constScanLine(y);
        const uchar *first = std::find_if(row, row + m_size.width(), [](uchar v) { return v != 0; });
        if (first == row + m_size.width())
            continue;
        const uchar *last = row + m_size.width() - 1;
        // Needs no limit, as the row is known to hold a nonzero pixel by now.
        while (*last == 0)
            --last;
        left = std::min(left, int(first - row));
        right = std::max(right, int(last - row));
        top = std::min(top, y);
        bottom = y;
    }
    // Both corners are inclusive: left 2 and right 4 make a width of 3.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

SimRaster SimDocument::composite() const
{
    SimRaster out(m_size, m_mode, m_bits, true);
    bool opaque = false;
    // The list has the top layer first, so it is walked backwards to blend from the bottom up.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        if (!it->visible)
            continue;
        if (it->background)
            opaque = true;
        out.blend(it->pixels, it->opacity / 100.0, it->mask);
    }
    // A visible background layer leaves nothing transparent: the picture has no alpha.
    return opaque ? out.flattened(white(m_mode)) : out;
}

std::unique_ptr<SimDocument> SimDocument::duplicate(int id, const QString &name, bool mergedOnly) const
{
    auto copy = std::make_unique<SimDocument>(id, name, m_size, m_mode, m_bits, m_resolution);
    copy->m_zoom = m_zoom;
    // The channels go along with their targeting: a copy made while an alpha channel is targeted
    // paints into that channel too.
    copy->m_channels = m_channels;
    copy->m_componentsTargeted = m_componentsTargeted;
    copy->m_targetedChannels = m_targetedChannels;
    // Must be set before appendLayer() below, or the merged layer could get the id of a copied
    // channel.
    copy->m_nextId = m_nextId;
    copy->m_channelNumber = m_channelNumber;
    if (mergedOnly) {
        SimRaster merged = composite();
        const bool background = !merged.hasAlpha();
        copy->appendLayer(background ? QStringLiteral("Background") : QStringLiteral("Layer 1"), std::move(merged), background);
    } else {
        copy->m_layers = m_layers;
        copy->m_activeLayer = m_activeLayer;
        copy->m_layerNumber = m_layerNumber;
    }
    return copy;
}

void SimDocument::crop(QRect area)
{
    for (SimLayer &layer : m_layers) {
        layer.pixels = layer.pixels.copied(area);
        // A background layer has no transparency, so area gained beyond the old canvas turns white
        // here; other layers keep it as copied() left it.
        if (layer.background)
            layer.pixels = layer.pixels.flattened(white(m_mode));
        layer.mask = copiedPlane(layer.mask, area);
    }
    for (SimChannel &channel : m_channels)
        channel.plane = copiedPlane(channel.plane, area);
    setSelection(copiedPlane(m_selection, area));
    m_size = area.size();
}

void SimDocument::resizeCanvas(QSize size, int anchor)
{
    // Splits the anchor into column and row 0..2, which give none, half or all of the size change
    // as offset. Widening 100 to 200 at anchor 5 puts the old canvas at 50, at anchor 9 at 100.
    // floor() rounds down for shrinking too: -0.5 becomes -1, where a plain cast would give 0.
    const int column = (anchor - 1) % 3, row = (anchor - 1) / 3;
    const QPoint oldAt(int(std::floor((size.width() - m_size.width()) * column / 2.0)),
                       int(std::floor((size.height() - m_size.height()) * row / 2.0)));
    // A crop reaching past the canvas is what a canvas change is: the same fill rules.
    crop(QRect(-oldAt, size));
}

void SimDocument::resample(QSize size)
{
    for (SimLayer &layer : m_layers) {
        layer.pixels = layer.pixels.scaled(size);
        layer.mask = scaledPlane(layer.mask, size);
    }
    for (SimChannel &channel : m_channels)
        channel.plane = scaledPlane(channel.plane, size);
    setSelection(scaledPlane(m_selection, size));
    m_size = size;
}

void SimDocument::flatten()
{
    // composite() keeps its alpha when no background layer is visible, so the result is flattened
    // again. It has to be taken before the layers are cleared.
    SimRaster flat = composite().flattened(white(m_mode));
    m_layers.clear();
    // With 0 here, appendLayer() makes the new layer active; the old id would no longer match a
    // layer.
    m_activeLayer = 0;
    appendLayer(QStringLiteral("Background"), std::move(flat), true);
}

void SimDocument::changeMode(SimColorMode mode)
{
    // Alpha channels and masks are left alone, being grey planes in any mode.
    for (SimLayer &layer : m_layers)
        layer.pixels = layer.pixels.withMode(mode);
    m_mode = mode;
}

void SimDocument::changeBits(int bits)
{
    for (SimLayer &layer : m_layers)
        layer.pixels = layer.pixels.withBits(bits);
    m_bits = bits;
}

void SimDocument::fill(const double rgb[3], double opacity, bool keepTransparency)
{
    const QImage coverage = m_selection.isNull() ? plane(m_size, 255) : m_selection;
    if (m_componentsTargeted) {
        if (SimLayer *target = layer(m_activeLayer))
            target->pixels.fill(SimColor::fromRgb(m_mode, rgb[0], rgb[1], rgb[2]), coverage, opacity, keepTransparency);
        return;
    }
    // With an alpha channel targeted, paint goes into that channel as grey.
    const double grey = SimColor::fromRgb(SimColorMode::grayscale, rgb[0], rgb[1], rgb[2])[0] * 255.0;
    for (int id : m_targetedChannels) {
        SimChannel *target = channel(id);
        // Targeted ids are stored unchecked, so one without a channel is skipped.
        if (!target)
            continue;
        for (int y = 0; y < m_size.height(); ++y) {
            uchar *out = target->plane.scanLine(y);
            const uchar *cov = coverage.constScanLine(y);
            for (int x = 0; x < m_size.width(); ++x) {
                // Coverage and opacity multiply into one blend weight: white at opacity 0.4 over a
                // fully covered 100 gives 102 + 60 = 162.
                const double a = cov[x] / 255.0 * opacity;
                out[x] = uchar(std::lround(grey * a + out[x] * (1.0 - a)));
            }
        }
    }
}
