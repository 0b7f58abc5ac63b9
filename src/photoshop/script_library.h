#pragma once

#include "photoshop/enum_ps_cmd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class IScriptBaseInfoSource;
class IScriptFetcher;
template<typename T>
class UiCompletion;

// The script library of one window: fetched once per process into the include folder that every
// window shares (from the development folder, the CDN or the packaged copy), swapped in whole, and
// assembled with a command's call into the script the plug-in runs.
class ScriptLibrary {
public:
    static constexpr int builtInScriptVersion = 22;
    static inline const QString mainLibraryFile = QStringLiteral("ps.jsx");

    // `baseInfo`: the login data's library version, file list and call overrides; null reads as
    // no login data (the packaged library). `fetcher`: how CDN files are fetched; null means
    // HttpsScriptFetcher, made when a fetch first needs it.
    ScriptLibrary(std::shared_ptr<IScriptBaseInfoSource> baseInfo, std::shared_ptr<IScriptFetcher> fetcher);
    ~ScriptLibrary();
    ScriptLibrary(const ScriptLibrary &) = delete;
    ScriptLibrary &operator=(const ScriptLibrary &) = delete;

    // Makes the library ready. A failed fetch is tried again by the next call; a successful one
    // is never repeated in this process. Calls that arrive while a fetch runs wait for that fetch.
    QCoro::Task<bool> checkEnvAndDownload();
    // Writes every script file into a new folder and swaps it in as the include folder, so the
    // folder holds either the whole old library or the whole new one.
    QCoro::Task<bool> downloadJSX();
    QStringList getJSXFiles() const;
    QString getIncludeFolder() const;
    // The script of one command: the library and the command's call. Nothing when the library
    // cannot be read.
    std::optional<QString> runJSX(EnumPSCmd cmd);

    // The entry functions of our script library, the only functions a command's script may call.
    static const QStringList &entryFunctions();
    // Whether a login-data call override is a call of one of them without arguments
    // ("RunGetImage()"); surrounding white space is allowed.
    static bool isEntryCall(const QString &call);

private:
    QString mainLibraryName() const;
    QCoro::Task<std::optional<QString>> scriptContent(QString name, int versionJsx);
    IScriptFetcher &fetcher();

    std::shared_ptr<IScriptBaseInfoSource> m_baseInfo;
    std::shared_ptr<IScriptFetcher> m_fetcher;
    QString m_supportPath;
    bool m_scriptsReady = false;
    QString m_library;
    bool m_fetching = false;
    QList<UiCompletion<bool>> m_fetchWaiters;
};
