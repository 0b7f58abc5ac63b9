#pragma once

#include "sim_channel.h"
#include "sim_color_mode.h"
#include "sim_layer.h"
#include "sim_raster.h"

#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

// One open document of the simulated Photoshop: its mode and depth, its layers (the top one
// first, as `Document.layers` lists them), its alpha channels, the targeted channels, the live
// selection and the view's zoom. The operations change pixels only; which calls the scripting
// interface allows, and when, is the script objects' business.
class SimDocument {
public:
    SimDocument(int id, const QString &name, QSize size, SimColorMode mode, int bits, double resolution);

    // A deep copy for snapshots: the copy shares nothing that a later change could touch.
    std::unique_ptr<SimDocument> clone() const;

    int id() const { return m_id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The file the document was opened from or last saved as; empty for a new document.
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    QSize size() const { return m_size; }
    QRect rect() const { return QRect(QPoint(0, 0), m_size); }
    SimColorMode mode() const { return m_mode; }
    int bits() const { return m_bits; }
    double resolution() const { return m_resolution; }
    void setResolution(double ppi) { m_resolution = ppi; }
    // The view's zoom as a fraction, 1 = 100 %.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom) { m_zoom = zoom; }

    // Layers, the top one first.
    const std::vector<SimLayer> &layers() const { return m_layers; }
    SimLayer *layer(int id);
    const SimLayer *layer(int id) const;
    int layerIndex(int id) const;  // -1 when missing
    int activeLayerId() const { return m_activeLayer; }
    void setActiveLayer(int id) { m_activeLayer = id; }
    // Appends a layer below the existing ones (for building documents).
    SimLayer &appendLayer(const QString &name, SimRaster pixels, bool background);
    // A new empty layer directly above the active one, made active.
    SimLayer &addLayerAboveActive();
    // A new layer above the active one holding `content` with its top-left at `at`, seen
    // through `mask` (may be null), made active.
    SimLayer &addPastedLayer(const SimRaster &content, QPoint at, const QImage &mask);
    void removeLayer(int id);
    // Moves layer `id` to `index` of the top-first list.
    void moveLayer(int id, int index);

    const std::vector<SimChannel> &channels() const { return m_channels; }
    SimChannel *channel(int id);
    SimChannel &addChannel();
    void removeChannel(int id);
    // Targeted channels: the colour channels, or alpha channels by id.
    bool componentsTargeted() const { return m_componentsTargeted; }
    const std::vector<int> &targetedChannels() const { return m_targetedChannels; }
    void targetComponents();
    void targetChannels(const std::vector<int> &ids);

    // How a new selection meets the current one, in SelectionType's order.
    enum class Combine { replace = 1, extend, diminish, intersect };

    // The live selection: Grayscale8 over the canvas, 255 selected; null when nothing is selected.
    const QImage &selection() const { return m_selection; }
    void setSelection(const QImage &selection);
    // `area` (Grayscale8 over the canvas) combined with the current selection.
    void select(const QImage &area, Combine how);
    QImage polygonMask(const QPolygonF &polygon, bool antiAlias) const;
    void selectPolygon(const QPolygonF &polygon, bool antiAlias);
    void selectAll();
    void deselect();
    void invertSelection();
    // The smallest rectangle holding every selected pixel; empty without a selection.
    QRect selectionBounds() const;

    // The visible layers composed as Photoshop shows them (transparent where nothing is).
    SimRaster composite() const;
    // The copy that `Document.duplicate` makes: every layer, or one layer of the composite; alpha
    // channels and their targeting go along, the live selection does not.
    std::unique_ptr<SimDocument> duplicate(int id, const QString &name, bool mergedOnly) const;
    void crop(QRect area);
    void resample(QSize size);
    // A canvas of `size` with the old one kept at `anchor` (AnchorPosition, 1..9 left to right,
    // top to bottom): the background layer's new area is white (the default background colour),
    // other layers', the channels' and the selection's are empty; what falls outside is lost.
    void resizeCanvas(QSize size, int anchor);
    // One opaque background layer; transparent areas become white, hidden layers are dropped.
    void flatten();
    void changeMode(SimColorMode mode);
    void changeBits(int bits);
    // Paints `rgb` (fractions) through the selection (everything without one) into the targeted
    // channels: the active layer's pixels, or the targeted alpha channels.
    void fill(const double rgb[3], double opacity, bool keepTransparency);

    int nextLayerNumber() { return ++m_layerNumber; }

private:
    int m_id;
    QString m_name;
    QString m_filePath;
    QSize m_size;
    SimColorMode m_mode;
    int m_bits;
    double m_resolution;
    double m_zoom = 1.0;
    std::vector<SimLayer> m_layers;
    int m_activeLayer = 0;
    std::vector<SimChannel> m_channels;
    bool m_componentsTargeted = true;
    std::vector<int> m_targetedChannels;
    QImage m_selection;
    int m_nextId = 0;
    int m_layerNumber = 0;
    int m_channelNumber = 0;
};
