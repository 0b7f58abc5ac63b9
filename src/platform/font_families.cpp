#include "platform/font_families.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QResource>

namespace {

// Families with both Chinese scripts and Latin: the system fonts of Windows and macOS first, then
// the free families of Linux desktops (WenQuanYi is what the test machines and the demo have).
// The program's own cut of WenQuanYi comes right before it: it draws the program's texts alike
// while keeping little of the font resident, and WenQuanYi draws whatever it lacks.
const QStringList chineseFamilies = {
    QStringLiteral("Alibaba PuHuiTi"),   QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC"),
    QStringLiteral("Noto Sans CJK SC"),  QStringLiteral("Source Han Sans SC"),
    QString::fromLatin1(FontFamilies::bundled), QStringLiteral("WenQuanYi Micro Hei"),
    QStringLiteral("WenQuanYi Zen Hei"),
};

} // namespace

namespace FontFamilies {

QStringList substitutesOf(const QString &family)
{
    if (family == QLatin1String(regular))
        return chineseFamilies;
    if (family == QLatin1String(rootText))
        return QStringList{QStringLiteral("Comic Neue")} + chineseFamilies;
    return {};
}

void install()
{
    for (const char *family : {regular, rootText}) {
        const QString name = QString::fromLatin1(family);
        QFont::insertSubstitutions(name, substitutesOf(name));
    }
}

bool addBundledFont()
{
    const QResource resource(QString::fromLatin1(bundledResource));
    // A compressed resource would have to be unpacked into memory of its own; the build stores
    // the font as it is.
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return false;
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()));
    return QFontDatabase::addApplicationFontFromData(data) != -1;
}

} // namespace FontFamilies
