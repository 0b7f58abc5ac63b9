#pragma once

#include "core/json.h"
#include "engine/ai_engine_item_entity.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct EnumWindow;

// What the generation panel asks of the rest of its window. Each is an interface so the panel's
// logic runs headless in tests; the window's start-up hands in the real ones.

// The Photoshop side of the generate action: the configured installations and the dialogs that
// tell the user what to do when the plug-in does not answer (which one applies is the Photoshop
// module's decision).
class IPhotoshopGate {
public:
    virtual ~IPhotoshopGate() = default;
    // Reloads the installation list: true when none is configured.
    virtual QCoro::Task<bool> isEmptyConfig() = 0;
    // The add-Photoshop dialog with a blank installation.
    virtual void showNoPhotoshopDialog() = 0;
    // The plug-in did not answer: the restart, open-Photoshop or plug-in download dialog.
    virtual QCoro::Task<> showNotAnsweringDialog() = 0;
    // Copies the plug-in file into the current installation when it is missing (Windows).
    virtual QCoro::Task<> check8li() = 0;
    // Reloads the installations (start-up).
    virtual QCoro::Task<> reload() = 0;
};

// The panel's dialogs and toasts.
class IPanelDialogs {
public:
    virtual ~IPanelDialogs() = default;
    // A toast in the middle of the window.
    virtual void toast(const QString &text) = 0;
    // A toast at the bottom of the window: a result tile's save tells its outcome there.
    virtual void bottomToast(const QString &text) = 0;
    virtual void showAIFailDialog() = 0;
    virtual void showNoControlNetDialog() = 0;
    virtual void showUploadFailDialog() = 0;
    virtual void showNoticeDialog(const QString &text) = 0;
    // The question whether to send a prompt with Chinese text: true when confirmed.
    virtual QCoro::Task<bool> confirmChineseText() = 0;
};

// The main window and the tool windows it opens.
class IPanelWindows {
public:
    virtual ~IPanelWindows() = default;
    // Opens (or focuses) the tool window of that kind.
    virtual void open(const EnumWindow &kind, std::optional<Json> arguments) = 0;
    virtual bool isMinimized() const = 0;
    virtual bool hasFocus() const = 0;
    virtual void minimize() = 0;
    virtual void focus() = 0;
    virtual void restore() = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
    // False when the system could not open the address.
    virtual bool launchWeb(const QString &url) = 0;
};

// The account's forbidden words and the other lists the panel reloads at start-up.
class IPanelLists {
public:
    virtual ~IPanelLists() = default;
    // Pieces of a comma-separated prompt that are forbidden words are emptied.
    virtual QString filterForbidden(const QString &prompt) const = 0;
    virtual QCoro::Task<> reloadForbiddenWords() = 0;
    // Reads the hot key set again; answers the prompt generator's hint ("按Ctrl+Alt+Z可快捷打开"),
    // empty while that hot key is off.
    virtual QCoro::Task<QString> reloadHotkeys() = 0;
};

// Told each time the panel takes the current entry of the engine list (nothing when the list has
// none) and why: "start" when the panel starts, "focus" when its window gains the focus,
// "refresh_engine_connect" when a tool window asks for it. It is the entry the panel connects to
// and generates with from then on. Told again when the connection test of that take has ended,
// and whether the panel is connected then: a take whose test a later take replaced ends
// unconnected, and generate is refused until a test ends connected.
class IPanelEngineSink {
public:
    virtual ~IPanelEngineSink() = default;
    virtual void engineTaken(const QString &reason, const std::optional<AIEngineItemEntity> &entry) = 0;
    virtual void engineTested(const QString &reason, bool connected) = 0;
};
