#pragma once

#include "model/ps_config.h"
#include "photoshop/enum_ps_cmd.h"
#include "photoshop/ps_cmd_response_entity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CallbackFileWatcher;
class IScriptBaseInfoSource;
class IScriptFetcher;
class JsxClient;
class PSCmdEntity;
template<typename T>
class UiCompletion;

// Runs Photoshop commands: makes the script library ready in the include folder, builds and fills
// the command's script, sends it to the plug-in and waits for the answer with the command's tag in
// the export folder's callback file (read as soon as it changes, and polled every 200 ms, at most
// 35 s). Every failure is a result code, never an exception. One per window.
class PSClient {
public:
    static constexpr const char *serviceName = "PSClient";
    static constexpr int builtInScriptVersion = 22;
    static constexpr int pollIntervalMs = 200;
    static constexpr int answerTimeoutMs = 35 * 1000;
    static inline const QString callbackFileName = QStringLiteral("runCallback.json");
    static inline const QString mainLibraryFile = QStringLiteral("ps.jsx");

    // Without arguments the collaborators are looked up in the window's registry when needed
    // (IScriptBaseInfoSource, IScriptFetcher, JsxClient); a missing fetcher means HTTPS fetching.
    PSClient();
    PSClient(std::shared_ptr<IScriptBaseInfoSource> baseInfo, std::shared_ptr<IScriptFetcher> fetcher,
             std::shared_ptr<JsxClient> jsx);
    ~PSClient();

    // Makes the script library ready. A failed fetch is tried again by the next command; a
    // successful one is never repeated in this process. Commands that arrive while a fetch runs
    // wait for that fetch.
    QCoro::Task<bool> checkEnvAndDownload();
    // Writes every script file into a new folder and swaps it in as the include folder, so the
    // folder holds either the whole old library or the whole new one.
    QCoro::Task<bool> downloadJSX();
    QStringList getJSXFiles() const;
    QString getIncludeFolder() const;
    // The script of one command: the library and the command's call. Nothing when the library
    // cannot be read.
    std::optional<QString> runJSX(EnumPSCmd cmd);

    // Runs one command. Writes the include folder, the callback file name and the command's tag
    // into `cmd.params` (the caller keeps them). Nothing when the answer could not be read or the
    // script could not be built.
    QCoro::Task<std::optional<PSCmdResponseEntity>> doCommand(PSCmdEntity &cmd);

    // The export folder operations.
    QString getOutputFolder(const QString &pid) const;
    // Nothing when the file does not exist; throws std::runtime_error when it is not JSON.
    std::optional<PSConfig> getPSConfig(const QString &path) const;
    void saveConfig(const QString &path, const PSConfig &config) const;

    // Whether the command's folder lies inside the export root and names only plain files in it.
    static bool isSafeExportTarget(const PSCmdEntity &cmd, const QString &exportRoot);
    // The entry functions of our script library, the only functions a command's script may call.
    static const QStringList &entryFunctions();
    // Whether a login-data call override is a call of one of them without arguments
    // ("RunGetImage()"); surrounding white space is allowed.
    static bool isEntryCall(const QString &call);

private:
    std::shared_ptr<IScriptBaseInfoSource> baseInfoSource() const;
    std::shared_ptr<IScriptFetcher> fetcher();
    std::shared_ptr<JsxClient> jsx() const;
    QString mainLibraryName() const;
    QString nextCallbackTag();
    QCoro::Task<std::optional<QString>> scriptContent(const QString &name, int versionJsx);
    QCoro::Task<std::optional<PSCmdResponseEntity>> waitForAnswer(QString callbackPath, QString tag);

    std::shared_ptr<IScriptBaseInfoSource> m_baseInfo;
    std::shared_ptr<IScriptFetcher> m_fetcher;
    std::shared_ptr<JsxClient> m_jsx;
    QString m_supportPath;
    bool m_scriptsReady = false;
    QString m_library;
    bool m_fetching = false;
    QList<UiCompletion<bool>> m_fetchWaiters;
    qint64 m_lastTagMs = 0;
    std::unique_ptr<CallbackFileWatcher> m_callbackWatcher;
};

// Registers this window's PSClient.
void RegisterPSClient();
