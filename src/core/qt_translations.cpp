/*
 * Keeps at most one Qt translator installed for the whole process and swaps it when the language
 * changes. follow() takes the old one out, gets a file name from fileFor() and installs the first
 * copy that loads. The translator and its language sit in one static record, which current()
 * reads.
 */
#include "core/qt_translations.h"

#include "core/log_x.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

struct Installed {
    std::unique_ptr<QTranslator> translator;
    Lang lang = Lang::en_US;
};

Installed &installed()
{
    static Installed state;
    return state;
}

} // namespace

QString QtTranslations::fileFor(Lang lang)
{
    switch (lang) {
    case Lang::zh_CN:
        return QStringLiteral("qtbase_zh_CN");
    case Lang::zh_HK:
        // Qt is translated into traditional Chinese as spoken in Taiwan; Hong Kong reads the same
        // characters.
        return QStringLiteral("qtbase_zh_TW");
    case Lang::en_US:
        break;
    }
    return QString();
}

Lang QtTranslations::current()
{
    return installed().lang;
}

bool QtTranslations::follow(Lang lang)
{
    QCoreApplication *application = QCoreApplication::instance();
    Installed &now = installed();
    if (!application)
        return false;
    // English holds no translator, so it passes this test and ends at the empty file name below.
    if (now.translator && now.lang == lang)
        return true;
    if (now.translator) {
        // The application holds only a plain pointer, so the translator is detached before it is
        // destroyed.
        QCoreApplication::removeTranslator(now.translator.get());
        now.translator.reset();
    }
    // Set before loading, so a missing file leaves the record at English and the next call for
    // that language tries again.
    now.lang = Lang::en_US;
    const QString file = fileFor(lang);
    if (file.isEmpty())
        return true;
    auto translator = std::make_unique<QTranslator>();
    // A program installed with its own copy keeps it beside itself; else Qt's own folder.
    const QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    bool loaded = false;
    for (const QString &folder : folders) {
        if (translator->load(file, folder)) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        LogX::w(QStringLiteral("Qt's translations are missing (") + file + QStringLiteral(".qm): its dialogs stay English"));
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    // Moving the owner does not move the translator, so the pointer just installed stays valid.
    now.translator = std::move(translator);
    now.lang = lang;
    return true;
}
