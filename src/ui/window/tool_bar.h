#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class DialogOverlay;
class I18N;
class TipDialogWidgets;
class UIX;
class WindowController;
class QWidget;

// The stage of a tool window's generation, as its panel reports it: the close icon asks before
// closing while a picture is being uploaded, generated or sorted.
enum class GenerationStage { Normal, Uploading, Generating, Sorting, GetImage, PushImage };

// Linux and anything else count as "other": only macOS and Windows have rules of their own.
enum class ToolbarPlatform { macOS, windows, other };
ToolbarPlatform currentToolbarPlatform();

struct MainToolbarOptions {
    QColor bgColor = QColor::fromRgba(0x80000000);
    // The main page's mask flag (a tool window is open over it) and the action that clears it;
    // both absent on the pages that have no mask.
    std::function<bool()> maskShown;
    std::function<void()> clickMask;
    ToolbarPlatform platform = currentToolbarPlatform();
    // The window manager's view of the window; by default the bar's own top-level widget.
    std::function<bool()> isMinimized;
    std::function<void()> minimize;
};

inline constexpr int defaultSubWindowTitleHeight = 30;

struct SubWindowToolbarOptions {
    std::function<QCoro::Task<>()> callback;
    int titleHeight = defaultSubWindowTitleHeight;
    // The window's generation stage; Normal when absent.
    std::function<GenerationStage()> stage;
    // Shows the cancel-generation question; answers true when the user confirms.
    std::function<QCoro::Task<bool>()> confirmCancel;
};

// The program's title bars. Every window is frameless, so the program draws its own: the main
// window's bar (move, minimise, fold into the floating ball, close the program), a tool window's
// bar (title, move, close the window) and the bar of a dialog shown inside a window (close it).
// Every icon is an IconTap; the log console icon shows only with the log-console build flag.
class ToolBar {
public:
    using Platform = ToolbarPlatform;
    enum class CloseStep { runCallback, confirmFirst, closeNow };

    static constexpr QRgb titleBarColour = 0xFF424242;
    // The bar of a dialog inside a window, in design units; its close icon lies this far from the
    // bar's right end.
    static constexpr double subDialogBarHeight = 20;
    static constexpr double subDialogCloseMargin = 12;

    // The fold button shows only on macOS and only when the page asks for it.
    static bool showsFold(bool showFold, Platform platform);
    // What the close icon of a tool window does: the caller's action when it gave one, else a
    // confirmation while a generation is under way, else close at once.
    static CloseStep closeStep(bool hasCallback, GenerationStage stage);

    static QWidget *mainToolbar(std::shared_ptr<I18N> texts, bool showFold, MainToolbarOptions options = {});

    static QWidget *subWindowToolbar(std::shared_ptr<I18N> texts, std::shared_ptr<WindowController> controller,
                                     const QString &title, SubWindowToolbarOptions options = {});

    // `cornerRadius`: the radius of the dialog's own rounded corners, which the bar's top corners
    // follow instead of covering them.
    static QWidget *subDialogToolbar(std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix, qreal cornerRadius = 0);

    // The window's cancel-generation question: answers once it has closed, true only when the
    // confirm button closed it (think more and a tap outside answer false), false at once when the
    // window has nothing to show it on. `shown` is handed the question as it opens.
    static QCoro::Task<bool> askCancelGeneration(std::shared_ptr<TipDialogWidgets> dialogs,
                                                 std::function<void(DialogOverlay *)> shown = {});
};
