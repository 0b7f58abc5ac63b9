#include "fusion/art_fusion_utils.h"

#include "model/pic_item.h"
#include "picture/picture_covering.h"
#include "picture/picture_header.h"
#include "picture/picture_limits.h"

#include <QFile>
#include <QUrl>

namespace ArtFusionUtils {

QString FormateImgUrl(const PicItem &item, const QString &cdnBase)
{
    if (item.picked || isWebAddress(item.img))
        return item.img;
    QString base = cdnBase;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // "/" stays a separator, so a name may name a subfolder of the style folder.
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(item.img, "/"));
    return base + QStringLiteral("mix_style/") + name + QStringLiteral("?v=") + QString::number(item.resVersion);
}

bool isWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString thumbnail(const QString &address, int side)
{
    if (!isWebAddress(address))
        return address;
    return address.section(QLatin1Char('?'), 0, 0) + QStringLiteral("?imageView2/1/w/%1/h/%1").arg(side);
}

bool readsAsPickedStyle(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const PictureHeader header = PictureHeader::of(&file);
    using Format = PictureHeader::Format;
    if (header.format != Format::png && header.format != Format::jpeg && header.format != Format::webp
        && header.format != Format::bmp)
        return false;
    // The decode limit has room for the padding the export adds around the largest selection, so
    // a side of 8193 px passes it: the sides are held to what the refusal names.
    constexpr int most = PictureLimits::largestSelectionPx;
    if (header.size.width() > most || header.size.height() > most)
        return false;
    // The file goes to the engine as it is, which may refuse a file cut short that the readers
    // show as far as it goes: the read at the tile's size says whether its reader went through
    // the whole picture.
    const QSize box(pickedCheckSidePx, pickedCheckSidePx);
    return PictureCovering::readTellingWhole(&file, box, PictureLimits::decodeLimitBytes()).whole;
}

double styleWeight(const PicItem &item)
{
    const auto found = item.extraData.is_object() ? item.extraData.find("weight") : item.extraData.end();
    if (found != item.extraData.end() && found->is_number())
        return found->get<double>();
    return 1.0;
}

} // namespace ArtFusionUtils
