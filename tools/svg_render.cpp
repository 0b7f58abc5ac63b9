// Build tool: renders the program's pictures from their vector sources.
//
//   pixvane_svg_render <picture table> <svg folder> <language folder> <output folder> [extra name ...]
//
// For every entry of the picture table (assets/json/lang/img.json) it renders <svg folder>/<file>.svg,
// where <file> is the entry's name with the "_a" and "_g" suffixes its flags ask for, into the file
// the program looks up: <output folder>/[<language folder>/][platforms/]<file><ext>. An entry with the
// "lang" flag is rendered once per language; "{{key}}" in its source is replaced by the key's text in
// that language (assets/json/lang/<code>.json), so the words in a picture come from the same texts as
// the rest of the screen. Extra names are pictures outside the table: <name>.svg to <name>.png.
//
// The output size is the source's width and height; its viewBox holds the design units, so a source
// declares width="32" over viewBox="0 0 16 16" to be drawn sharp at twice its design size.
#include "platform/font_families.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

struct Language {
    const char *folder;
    const char *code;
};
const Language languages[] = {{"cn_simplified", "zh_CN"}, {"cn_traditional", "zh_HK"}, {"en", "en_US"}};

bool fail(const QString &message)
{
    std::fprintf(stderr, "pixvane_svg_render: %s\n", qPrintable(message));
    return false;
}

std::optional<Json> readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Json value = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool isSet(const Json &entry, const char *flag)
{
    const auto it = entry.find(flag);
    return it != entry.end() && it->is_number_integer() && it->get<int>() == 1;
}

QString escapeXml(const QString &text)
{
    return text.toHtmlEscaped();
}

// Fills "{{key}}" with the key's text; a key the texts lack is a fault of the source.
bool fillTexts(QString &svg, const Json *texts, const QString &source)
{
    qsizetype from = 0;
    while ((from = svg.indexOf(QStringLiteral("{{"), from)) >= 0) {
        const qsizetype end = svg.indexOf(QStringLiteral("}}"), from);
        if (end < 0 || !texts)
            return fail(source + QStringLiteral(": a text placeholder in a picture without the \"lang\" flag"));
        const std::string key = svg.mid(from + 2, end - from - 2).toStdString();
        const auto it = texts->find(key);
        if (it == texts->end() || !it->is_string())
            return fail(source + QStringLiteral(": no text for ") + QString::fromStdString(key));
        const QString text = escapeXml(QString::fromStdString(it->get<std::string>()).replace(QStringLiteral("\\n"), QStringLiteral(" ")));
        svg.replace(from, end + 2 - from, text);
        from += text.size();
    }
    return true;
}

bool render(const QString &source, const QString &target, const Json *texts)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + source);
    QString svg = QString::fromUtf8(file.readAll());
    if (!fillTexts(svg, texts, source))
        return false;
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return fail(source + QStringLiteral(": not a drawable SVG with a width and a height"));
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    painter.end();
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!image.save(target))
        return fail(QStringLiteral("cannot write ") + target);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        fail(QStringLiteral("usage: pixvane_svg_render <picture table> <svg folder> <language folder> <output folder> [extra name ...]"));
        return 2;
    }
    FontFamilies::install();
    const QString svgDir = args[2] + QLatin1Char('/');
    const QString langDir = args[3] + QLatin1Char('/');
    const QString outDir = args[4] + QLatin1Char('/');

    const std::optional<Json> table = readJson(args[1]);
    if (!table || !table->is_object()) {
        fail(QStringLiteral("cannot read the picture table ") + args[1]);
        return 1;
    }
    std::map<std::string, Json> texts;
    for (const Language &language : languages) {
        const std::optional<Json> file = readJson(langDir + QString::fromLatin1(language.code) + QStringLiteral(".json"));
        if (!file) {
            fail(QStringLiteral("cannot read the texts of ") + QString::fromLatin1(language.code));
            return 1;
        }
        texts[language.code] = *file;
    }

    bool ok = true;
    for (auto it = table->begin(); it != table->end(); ++it) {
        const Json &entry = *it;
        QString file = QString::fromStdString(entry.value("name", ""));
        if (isSet(entry, "platform"))
            file += QStringLiteral("_a");
        if (isSet(entry, "env"))
            file += QStringLiteral("_g");
        const QString source = svgDir + file + QStringLiteral(".svg");
        const QString ext = QString::fromStdString(entry.value("ext", ""));
        const QString relative = (isSet(entry, "platform") || isSet(entry, "env") ? QStringLiteral("platforms/") : QString()) + file + ext;
        if (!isSet(entry, "lang")) {
            ok = render(source, outDir + relative, nullptr) && ok;
            continue;
        }
        for (const Language &language : languages)
            ok = render(source, outDir + QString::fromLatin1(language.folder) + QLatin1Char('/') + relative, &texts[language.code]) && ok;
    }
    for (qsizetype i = 5; i < args.size(); ++i)
        ok = render(svgDir + args[i] + QStringLiteral(".svg"), outDir + args[i] + QStringLiteral(".png"), nullptr) && ok;
    return ok ? 0 : 1;
}
