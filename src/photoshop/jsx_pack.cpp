// Build tool: turns the script library of assets/jsx into the packaged library file. The
// includes of the main file are inlined, so the packaged file stands alone; a release build
// also scrambles it with the build's script key.
//
//   pixvane_jsx_pack <source folder> <main file> <output file> [--pack <key>]
#include "photoshop/script_cipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cstdio>

namespace {

bool inlineIncludes(const QDir &folder, const QString &name, QSet<QString> &seen, QString &out)
{
    if (seen.contains(name))
        return true;
    seen.insert(name);
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        return false;
    }
    static const QRegularExpression include(QStringLiteral("^\\s*#include\\s+\"([^\"]+)\"\\s*$"));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const auto match = include.match(line);
        if (match.hasMatch()) {
            if (!inlineIncludes(folder, match.captured(1), seen, out))
                return false;
            continue;
        }
        out += line + QLatin1Char('\n');
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && !(args.size() == 6 && args[4] == QLatin1String("--pack"))) {
        std::fprintf(stderr, "usage: pixvane_jsx_pack <folder> <main file> <output> [--pack <key>]\n");
        return 2;
    }
    QString bundle;
    QSet<QString> seen;
    if (!inlineIncludes(QDir(args[1]), args[2], seen, bundle))
        return 1;
    if (args.size() == 6) {
        bool ok = false;
        const uint key = args[5].toUInt(&ok, 0);
        if (!ok || key >= 0x8000) {
            std::fprintf(stderr, "bad key\n");
            return 2;
        }
        bundle = ScriptCipher::pack(bundle, static_cast<quint16>(key));
    }
    QSaveFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly) || out.write(bundle.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
