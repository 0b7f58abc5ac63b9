#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The art-fusion styles the backend double lists and the CDN double serves: categories with
// pictures named as the real backend names them (relative to the CDN's "mix_style/" folder), a
// strength for most of them, and a picture drawn for each name.
class StyleCatalogue {
public:
    struct Picture {
        QString name;                 // relative to "mix_style/"
        qint64 id = 0;
        std::optional<double> weight; // none: the picture has no "weight"
        QString prompt;
    };
    struct Category {
        qint64 id = 0;
        QString name;
        QList<Picture> pictures;
    };

    // Three categories whose ids are not their positions (3, 7, 12): "油画" with ten pictures,
    // "水彩" with three (one without a weight, one whose name has a blank and Chinese characters),
    // and "赛博朋克风", whose name is longer than two characters.
    static StyleCatalogue standard();

    QList<Category> categories;

    // The login data's "mix_type": [{"name", "id"}] in order.
    Json mixTypes() const;
    // The data of "api/editor/mixStyleList" for a category: {"list": [...]}, an empty list for an
    // id no category has.
    Json page(qint64 categoryId) const;
    const Picture *find(const QString &name) const;

    // The picture of a name as PNG: its own colours, `size` pixels.
    static QByteArray drawn(const QString &name, QSize size);
    // The size the CDN keeps a picture at: landscape, portrait or square by name.
    static QSize originalSize(const QString &name);
};
