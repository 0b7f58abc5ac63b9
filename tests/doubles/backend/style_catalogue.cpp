/*
 * Builds a fixed set of styles and gives it out as JSON, for the category list and the style
 * lists, and as PNG pictures drawn on demand. The picture name ties these together: it is the key
 * for lookups, and its MD5 decides both size and look, so a name yields the same picture each time
 * without image files.
 */
#include "style_catalogue.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>

#include <cmath>

StyleCatalogue StyleCatalogue::standard()
{
    StyleCatalogue catalogue;
    Category oil{3, QStringLiteral("油画"), {}};
    // i = 1 gives "oil_01.png", id 301, weight 0.6; i = 10 gives "oil_10.png", id 310, weight 1.5.
    for (int i = 1; i <= 10; ++i)
        oil.pictures.append({QStringLiteral("oil_%1.png").arg(i, 2, 10, QLatin1Char('0')), 300 + i, (5 + i) / 10.0,
                             QStringLiteral("oil painting, style %1").arg(i)});
    // These entries cover a name with a space and non-ASCII characters, and a picture without a
    // weight.
    Category water{7, QStringLiteral("水彩"),
                   {{QStringLiteral("water_1.png"), 701, 0.8, QStringLiteral("watercolor")},
                    {QStringLiteral("水彩 晨雾.png"), 702, 1.2, QStringLiteral("watercolor, morning mist")},
                    {QStringLiteral("water_3.png"), 703, std::nullopt, QStringLiteral("watercolor, soft")}}};
    Category cyber{12, QStringLiteral("赛博朋克风"), {}};
    for (int i = 1; i <= 4; ++i)
        cyber.pictures.append({QStringLiteral("cyber/neon_%1.png").arg(i), 1200 + i, 1.0, QStringLiteral("cyberpunk, neon")});
    catalogue.categories = {oil, water, cyber};
    return catalogue;
}

Json StyleCatalogue::mixTypes() const
{
    Json list = Json::array();
    for (const Category &category : categories)
        list.push_back(Json{{"name", category.name.toStdString()}, {"id", category.id}});
    return list;
}

Json StyleCatalogue::page(qint64 categoryId) const
{
    // An unknown category id leaves the list empty rather than failing.
    Json list = Json::array();
    for (const Category &category : categories) {
        if (category.id != categoryId)
            continue;
        for (const Picture &picture : category.pictures) {
            Json extra = Json{{"prompt", picture.prompt.toStdString()}};
            // Without a weight the key is left out, not sent as null.
            if (picture.weight)
                extra["weight"] = *picture.weight;
            list.push_back(Json{{"img", picture.name.toStdString()},
                                {"res_version", 2},
                                {"id", picture.id},
                                {"extra_data", extra}});
        }
    }
    return Json{{"list", list}};
}

// The pointer leads into categories, so it is valid only until they are changed or destroyed.
const StyleCatalogue::Picture *StyleCatalogue::find(const QString &name) const
{
    for (const Category &category : categories)
        for (const Picture &picture : category.pictures)
            if (picture.name == name)
                return &picture;
    return nullptr;
}

QSize StyleCatalogue::originalSize(const QString &name)
{
    // Byte 5 is one that drawn does not use. The cast matters where char is signed: a negative
    // remainder would miss case 1.
    switch (quint8(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5)[5]) % 3) {
    case 0:
        return QSize(320, 240);
    case 1:
        return QSize(240, 320);
    default:
        return QSize(288, 288);
    }
}

QByteArray StyleCatalogue::drawn(const QString &name, QSize size)
{
    // Two hues from the name: a diagonal blend with a soft light and a few bands, so that every
    // style looks like a small picture of its own.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    const int hue = quint8(digest[0]) * 360 / 256;
    // The second hue lies 60 to 179 degrees further round the circle, so the two stay distinct:
    // hue 300 with byte 130 gives 370, wrapped to 10.
    const int second = (hue + 60 + quint8(digest[1]) % 120) % 360;
    const QColor from = QColor::fromHsv(hue, 170, 235);
    const QColor to = QColor::fromHsv(second, 200, 110);
    const double lightX = 0.25 + (quint8(digest[2]) % 50) / 100.0;
    const double lightY = 0.2 + (quint8(digest[3]) % 40) / 100.0;
    const int bands = 3 + quint8(digest[4]) % 4;
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        // The divisor is at least 1, so a picture one pixel high does not divide by zero.
        const double v = double(y) / std::max(1, size.height() - 1);
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / std::max(1, size.width() - 1);
            const double t = (u + v) / 2;
            // The light fades to nothing at a distance of 1 / 2.4, about 0.42 of the picture's
            // side.
            const double light = std::max(0.0, 1.0 - std::hypot(u - lightX, v - lightY) * 2.4);
            const double band = 0.08 * std::sin((u * 0.6 + v) * bands * 3.14159);
            const auto channel = [&](int a, int b) {
                // Light adds up to 90 and a band about 20 either way, so the sum can leave 0..255,
                // where qRgb would wrap it.
                return std::clamp(int(a + (b - a) * t + 90 * light + 255 * band), 0, 255);
            };
            line[x] = qRgb(channel(from.red(), to.red()), channel(from.green(), to.green()),
                           channel(from.blue(), to.blue()));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}
