#include "platform/font_families.h"

#include <QFont>

namespace {

// Families with both Chinese scripts and Latin: the system fonts of Windows and macOS first, then
// the free families of Linux desktops (WenQuanYi is what the test machines and the demo have).
const QStringList chineseFamilies = {
    QStringLiteral("Alibaba PuHuiTi"),   QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC"),
    QStringLiteral("Noto Sans CJK SC"),  QStringLiteral("Source Han Sans SC"),
    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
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

} // namespace FontFamilies
