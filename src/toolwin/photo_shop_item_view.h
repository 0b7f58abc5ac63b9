#pragma once

#include "photoshop/photoshop_item.h"

#include <QWidget>

#include <functional>
#include <memory>

class I18N;

// One installation's tile in the Photoshop settings window: its name and path, the edit icon, and
// for the current installation a gradient rim with the "default" badge.
class PhotoShopItemView : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb rimStart = 0xFF00F7F4;
    static constexpr QRgb rimEnd = 0xFF5D84FF;
    static constexpr QRgb badgeStart = 0xFF4B9BFD;
    static constexpr QRgb badgeEnd = 0xFF5B87FF;
    static constexpr QRgb body = 0xFF424242;

    // `onTap` makes the installation current; `onEdit` opens its dialog.
    PhotoShopItemView(const PhotoshopItem &entry, bool current, std::shared_ptr<I18N> texts,
                      std::function<void()> onTap, std::function<void()> onEdit, QWidget *parent = nullptr);

    bool isCurrent() const { return m_current; }
    const PhotoshopItem &entry() const { return m_entry; }
    // The tappable face (the whole tile) and the edit icon over it: the icon is a sibling of the
    // face, not inside it, so its taps never reach the face.
    QWidget *face() const { return m_face; }
    QWidget *editIcon() const { return m_edit; }

    // The path as the tile shows it: breakable at every character.
    static QString breakable(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    PhotoshopItem m_entry;
    bool m_current;
    QWidget *m_face = nullptr;
    QWidget *m_edit = nullptr;
};
