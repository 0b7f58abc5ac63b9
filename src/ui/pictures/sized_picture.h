#pragma once

#include "ui/pictures/image_loader_x.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// The picture one view shows of an address (a network picture or a file), decoded at the view's
// size in device pixels among the window's tiles (ImageLoaderX). The view holds none of it between
// paints: it asks for the tile whenever it draws, and one the window let go for its budget is
// decoded again at the same size. The view decodes again when it grows past what was decoded by a
// quarter; a smaller view draws the picture it has. Without a loader a file is decoded for the view
// alone and kept by it, and so is a tile larger than the window's whole budget.
class SizedPicture {
public:
    enum class State { loading, loaded, failed };

    // `changed` is called, later, whenever the state changes or a new picture is there. `share`
    // says whether the view shows the picture alone or as one of many tiles.
    SizedPicture(ImageLoaderX::Handle loader, QString address, std::function<void()> changed = {},
                 ImageLoaderX::Share share = ImageLoaderX::Share::tile);
    ~SizedPicture();
    SizedPicture(const SizedPicture &) = delete;
    SizedPicture &operator=(const SizedPicture &) = delete;

    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    const QString &address() const { return m_address; }
    State state() const { return m_state; }

    // The view's size in device pixels (empty: the picture's own size): decodes for it unless what
    // was decoded, or is being decoded, still serves.
    void fit(QSize pixels);
    // What to draw: the tile decoded for the view. Null while there is none; when the window let
    // it go, it is decoded again and `changed` is called once it is back.
    QImage picture();
    // The size of the last picture decoded; invalid before the first.
    QSize pictureSize() const { return m_pictureSize; }

private:
    void decode(QSize pixels);

    ImageLoaderX::Handle m_loader;
    QString m_address;
    std::function<void()> m_changed;
    ImageLoaderX::Share m_share;
    State m_state = State::loading;
    // What the last decode was asked for, and whether one is under way.
    std::optional<QSize> m_decodedFor;
    bool m_decoding = false;
    QSize m_pictureSize;
    // The picture when the window's tiles cannot keep it.
    QImage m_own;
    // Tells the decodes that end after the object went, or after a newer one began, to leave it alone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_generation = 0;
};
