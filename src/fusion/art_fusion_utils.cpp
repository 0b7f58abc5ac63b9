#include "fusion/art_fusion_utils.h"

#include "model/pic_item.h"
#include "picture/picture_covering.h"
#include "picture/picture_end.h"
#include "picture/picture_header.h"
#include "picture/picture_limits.h"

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
    const PictureHeader header = PictureHeader::of(path);
    using Format = PictureHeader::Format;
    if (header.format != Format::png && header.format != Format::jpeg && header.format != Format::webp
        && header.format != Format::bmp)
        return false;
    // The decode limit has room for the padding the export adds around the largest selection, so
    // a side of 8193 px passes it: the sides are held to what the refusal names.
    constexpr int most = PictureLimits::largestSelectionPx;
    if (header.size.width() > most || header.size.height() > most)
        return false;
    // The file goes to the engine as it is: the readers would show a file cut short (grey or
    // black past the cut), the engine may refuse it.
    if (!PictureEnd::reached(path))
        return false;
    const QSize box(pickedCheckSidePx, pickedCheckSidePx);
    return !PictureCovering::read(path, box, PictureLimits::decodeLimitBytes()).isNull();
}

double styleWeight(const PicItem &item)
{
    const auto found = item.extraData.is_object() ? item.extraData.find("weight") : item.extraData.end();
    if (found != item.extraData.end() && found->is_number())
        return found->get<double>();
    return 1.0;
}

} // namespace ArtFusionUtils
