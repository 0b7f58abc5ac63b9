#pragma once

#include "core/lang_key.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/dialog_texts.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CommonDialogEntity;
class UIX;
class QWidget;

// The marks a window keeps of its open Chinese-text dialog: one in its panel manager, one in its
// crop manager. Each belongs to its owner, who clears it after the answer.
struct ChineseTextFlags {
    bool &panelOpen;
    bool &cropOpen;
};

// The program's confirmations and notices, each on one of the two dialog frames and shown through
// the window's UIX. Every operation shows its dialog and returns at once (the overlay, null when the
// window has none); the two that answer do so through their task. A tap on the mask closes any of
// them without running an action.
class TipDialogWidgets {
public:
    static constexpr const char *serviceName = "TipDialogWidgets";

    // The help document's sections that the failure notices open.
    struct HelpLinks {
        QUrl aiFailure;
        QUrl controlNet;
        // The build's links; PIXVANE_HELP_URL replaces the document's address (tests, mirrors).
        static HelpLinks fromBuild();
        // The help document's address in this build, and a section of it.
        static QUrl document();
        static QUrl section(const QString &anchor);
    };

    TipDialogWidgets(std::shared_ptr<UIX> uix, DialogTexts texts, std::function<void(const QUrl &)> launchWeb,
                     HelpLinks links = HelpLinks::fromBuild());

    DialogOverlay *showQuitDialog(std::function<void()> quit, std::function<void()> leftClick = {});
    DialogOverlay *showDelConnDialog(std::function<void()> onDelete);
    DialogOverlay *showCancelGenDialog(std::function<void()> onConfirm);
    DialogOverlay *showRestoreHotKeyDialog(std::function<void()> onConfirm);
    DialogOverlay *showCloseHotKeyDialog(std::function<void()> onConfirm);
    DialogOverlay *showDeletePSDialog(std::function<void()> onDelete);
    DialogOverlay *showBatchDeleteDialog(std::function<void()> onConfirm);
    DialogOverlay *showDelHistoryDialog(std::function<void()> onConfirm);
    DialogOverlay *showDeleteHistoryItemDialog(std::function<void()> onConfirm);
    DialogOverlay *showDeletePicDialog(std::function<void()> onDelete);

    // One per window: while both flags are set the request is ignored and answers nothing
    // (nullopt), so its caller neither goes on nor clears its flag. Otherwise the dialog shows and
    // both flags are set; confirm answers true, cancel and a tap on the mask false. The flags stay
    // set: each caller clears its own after the answer.
    QCoro::Task<std::optional<bool>> showChineseTextDialog(ChineseTextFlags flags);
    // Confirm answers true; cancel and the mask only close it, answering false.
    QCoro::Task<bool> showCropHintDialog();

    DialogOverlay *showAIFailTipDialog();
    DialogOverlay *showNoControlNetTipDialog();
    DialogOverlay *showUploadFailTipDialog();

    // A settings field's title with a tip icon; hovering the icon shows the tip beside it.
    QWidget *tipTitle(const QString &title, const QString &tip) const;

    const DialogTexts &texts() const { return m_texts; }

    // The buttons' first step: closes the window's top dialog while `uix` lives.
    static std::function<void()> closeTopOf(const std::shared_ptr<UIX> &uix);

private:
    // A text of the dialog, read when its view is made: in the language current then.
    using Said = std::function<QString()>;
    Said said(LangKey key) const;
    static Said literal(QString text);

    // Each dialog is shown from a maker, so it is made again in a new language while it shows.
    DialogOverlay::ViewMaker twoButtons(std::function<CommonDialogEntity()> entity) const;
    DialogOverlay *showTwoButtons(std::function<CommonDialogEntity()> entity);
    std::function<CommonDialogEntity()> confirmEntity(Said text, LangKey leftText, LangKey rightText,
                                                      std::function<void()> onLeft, std::function<void()> onRight) const;
    DialogOverlay *showConfirm(Said text, LangKey leftText, LangKey rightText, std::function<void()> onRight);
    DialogOverlay *showSingle(Said text, Said buttonText, std::function<void()> onTap, bool autoClose);

    std::shared_ptr<UIX> m_uix;
    DialogTexts m_texts;
    std::function<void(const QUrl &)> m_launchWeb;
    HelpLinks m_links;
};
