#pragma once

#include "core/lang.h"
#include "core/lang_img_key.h"
#include "core/lang_key.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class SP;

// The texts and language-dependent pictures of the current language. The tables are asset files
// beside the program (assets/json/lang/<code>.json and the picture table assets/json/lang/img.json),
// read from the asset root: the program's packaged bundle, or a folder a test prepares. Each
// window holds its own copy, loaded at start and reloaded when the language changes.
//
// A text missing from the current language falls back to simplified Chinese and then to the key
// itself, so a missing text never fails a screen; every such lookup leaves an error line in the log.
class I18N {
public:
    static constexpr const char *serviceName = "I18N";

    // `preferences` keeps the chosen language under "lang"; `assetRoot` holds the "assets/" folder.
    I18N(std::shared_ptr<SP> preferences, QString assetRoot = bundledAssetRoot());

    // The root of the assets packaged into the program.
    static QString bundledAssetRoot();

    // en_US until initCurrentLang() has run.
    Lang currentLang() const { return m_currentLang; }

    // The language stored under "lang"; zh_CN when nothing is stored. An unknown stored code also
    // gives zh_CN, with a log line, and stays stored until the language is chosen again: one bad
    // value must not keep every window from starting.
    void initCurrentLang();

    // Reads the picture table, the zh_CN texts and the texts of the current language, replacing each
    // table as soon as its file is decoded. A missing or damaged file fails with std::runtime_error.
    // Qt's own texts follow the language too (QtTranslations).
    QCoro::Task<> LoadLangCfg();

    QString text(LangKey key) const;
    // The text of a key given as text; a backslash followed by n in a text is a line break.
    QString textSpecial(const QString &key) const;
    // The key's text with every "%s" replaced by `value`.
    QString textFormat(LangKey key, const QString &value) const;

    // The asset path of the picture ("assets/image/en/platforms/ic_tip_g.png"); the empty text, with
    // an error line, for a key the picture table lacks, so that one missing picture cannot take a
    // screen down.
    QString img(LangImgKey key) const;
    // The file to load for img(key); empty when img(key) is.
    QString imgFile(LangImgKey key) const;
    // The file of an asset path under the asset root.
    QString assetFile(const QString &assetPath) const;

    // The picture folder of the current language: "cn_simplified", "cn_traditional" or "en".
    QString getLangPath() const;

    // The main window's language switch: loads the tables of `lang`, posts UpdateLang on the bus
    // and then stores the code under "lang".
    QCoro::Task<> setLang(Lang lang);
    // A tool window's reload on "change_lang": as setLang, without storing (the main window has).
    // An unknown code fails with std::invalid_argument and leaves the language as it was.
    QCoro::Task<> reloadLang(QString code);

    // textSpecial as a function, for the records that name their labels by key. It refers to this
    // object, which lives as long as its window.
    std::function<QString(const QString &key)> lookup() const;

private:
    using TextTable = QHash<QString, QString>;
    struct ImageEntry {
        QString name;
        QString ext;
        bool lang = false;
        bool platform = false;
        bool env = false;
    };

    std::shared_ptr<const TextTable> readTexts(Lang lang) const;
    QHash<QString, ImageEntry> readImages() const;

    std::shared_ptr<SP> m_preferences;
    QString m_assetRoot;
    Lang m_currentLang = Lang::en_US;
    std::shared_ptr<const TextTable> m_defaultTexts;
    std::shared_ptr<const TextTable> m_currentTexts;
    QHash<QString, ImageEntry> m_images;
};
