#pragma once

#include "model/ps_config.h"
#include "photoshop/callback_waiter.h"
#include "photoshop/enum_ps_cmd.h"
#include "photoshop/ps_cmd_entity.h"
#include "photoshop/ps_cmd_response_entity.h"
#include "photoshop/script_library.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CancelToken;
class IScriptBaseInfoSource;
class IScriptFetcher;
class JsxClient;

// Runs Photoshop commands: makes the script library ready in the include folder, builds and fills
// the command's script, sends it to the plug-in and waits for the answer with the command's tag in
// the export folder's callback file. Every failure is a result code, never an exception. One per
// window.
class PSClient {
public:
    static constexpr const char *serviceName = "PSClient";
    static inline const QString callbackFileName = QStringLiteral("runCallback.json");

    // A command as it was sent, and its answer.
    struct Outcome {
        // The command with the include folder, the callback file name and the command's tag
        // written into its parameters (as far as the command got before it ended).
        PSCmdEntity cmd;
        // Nothing when the answer could not be read or the script could not be built.
        std::optional<PSCmdResponseEntity> response;
    };

    // `baseInfo` and `fetcher` as ScriptLibrary takes them; `jsx` sends the scripts;
    // `answerLimitMs` is how long a command waits for the plug-in's answer (CallbackWaiter).
    PSClient(std::shared_ptr<IScriptBaseInfoSource> baseInfo, std::shared_ptr<IScriptFetcher> fetcher,
             std::shared_ptr<JsxClient> jsx, int answerLimitMs = CallbackWaiter::answerTimeoutMs);
    ~PSClient();
    PSClient(const PSClient &) = delete;
    PSClient &operator=(const PSClient &) = delete;

    // The library's steps (see ScriptLibrary); checkEnvAndDownload may run ahead of the first
    // command, so that the library is ready when it comes.
    QCoro::Task<bool> checkEnvAndDownload();
    QCoro::Task<bool> downloadJSX();
    std::optional<QString> runJSX(EnumPSCmd cmd);
    ScriptLibrary &library() { return m_library; }

    // Runs one command. The command is the caller's copy: the outcome carries the one that was
    // sent, so nothing is written into the caller's objects while the command waits. `cancel`
    // ends the command at once: as not sent (-2000) before the plug-in has taken the script,
    // without an answer once it waits for one.
    QCoro::Task<Outcome> doCommand(PSCmdEntity cmd, std::shared_ptr<CancelToken> cancel = {});

    // The export folder operations.
    QString getOutputFolder(const QString &pid) const;
    // Nothing when the file does not exist; throws std::runtime_error when it is not JSON.
    std::optional<PSConfig> getPSConfig(const QString &path) const;
    void saveConfig(const QString &path, const PSConfig &config) const;

    // Whether the command's folder lies inside the export root and names only plain files in it.
    static bool isSafeExportTarget(const PSCmdEntity &cmd, const QString &exportRoot);

private:
    QString nextCallbackTag();

    ScriptLibrary m_library;
    std::shared_ptr<JsxClient> m_jsx;
    CallbackWaiter m_waiter;
    qint64 m_lastTagMs = 0;
};
