/*
 * Turns each confirmation or notice into a maker function and hands it to the window's UIX, which
 * shows the result in an overlay. Confirmations pass through an entity function that collects
 * texts and actions and through twoButtons, which wraps it into a view; one-button notices go
 * through showSingle. The makers hold copies of the texts and only a weak link to the window, so
 * they do not depend on this object when they run again. The two coroutines show their dialog the
 * same way, then wait for it to close and read the answer from a shared value that the buttons
 * write.
 */
#include "ui/dialogs/tip_dialog_widgets.h"

#include "model/common_dialog_entity.h"
#include "ui/controls/tip_title.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/common_single_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

#include <QPointer>

namespace {

constexpr const char *builtInHelpUrl = "https://help.pixvane.app/desktop";

} // namespace

QUrl TipDialogWidgets::HelpLinks::document()
{
    // Being set is what counts, not having a value. The variable is read again on each call.
    if (qEnvironmentVariableIsSet("PIXVANE_HELP_URL"))
        return QUrl(qEnvironmentVariable("PIXVANE_HELP_URL"));
    return QUrl(QString::fromLatin1(builtInHelpUrl));
}

QUrl TipDialogWidgets::HelpLinks::section(const QString &anchor)
{
    QUrl url = document();
    // Replaces a fragment the address may already have, so an overriding address can carry one of
    // its own without harm to the anchor.
    url.setFragment(anchor);
    return url;
}

// Runs as the constructor's default argument, so the links are fixed when the object is made; a
// later change of the environment does not reach them.
TipDialogWidgets::HelpLinks TipDialogWidgets::HelpLinks::fromBuild()
{
    HelpLinks links;
    links.aiFailure = section(QStringLiteral("ai-failure"));
    links.controlNet = section(QStringLiteral("controlnet"));
    return links;
}

TipDialogWidgets::TipDialogWidgets(std::shared_ptr<UIX> uix, DialogTexts texts,
                                   std::function<void(const QUrl &)> launchWeb, HelpLinks links)
    : m_uix(std::move(uix))
    , m_texts(std::move(texts))
    , m_launchWeb(std::move(launchWeb))
    , m_links(std::move(links))
{
}

std::function<void()> TipDialogWidgets::closeTopOf(const std::shared_ptr<UIX> &uix)
{
    // A shared pointer here would let a dialog's buttons keep the UIX alive. With the weak one the
    // call does nothing once the UIX is gone, and the lock holds it for the length of the call.
    return [weak = std::weak_ptr<UIX>(uix)] {
        if (const std::shared_ptr<UIX> uix = weak.lock()) {
            // Closing completes at once; nothing waits for it.
            auto closing = uix->closeDialog();
        }
    };
}

TipDialogWidgets::Said TipDialogWidgets::said(LangKey key) const
{
    // Captures a copy of the texts instead of `this`, so a maker holding the result may outlive
    // this object.
    return [texts = m_texts, key] { return texts.of(key); };
}

TipDialogWidgets::Said TipDialogWidgets::literal(QString text)
{
    // Gives a fixed text the same function type as a looked-up one, so both fit the same
    // parameters; this one does not follow the language.
    return [text = std::move(text)] { return text; };
}

DialogOverlay::ViewMaker TipDialogWidgets::twoButtons(std::function<CommonDialogEntity()> entity) const
{
    // The entity is asked for inside the maker, not before it. Building it once outside would
    // freeze the dialog in the language it was opened in.
    return [entity = std::move(entity), texts = m_texts, closeTop = closeTopOf(m_uix)]() -> QWidget * {
        return new CommonCenterDialog(entity(), texts, closeTop);
    };
}

DialogOverlay *TipDialogWidgets::showTwoButtons(std::function<CommonDialogEntity()> entity)
{
    return m_uix->showDialog(twoButtons(std::move(entity)));
}

std::function<CommonDialogEntity()> TipDialogWidgets::confirmEntity(Said text, LangKey leftText, LangKey rightText,
                                                                  std::function<void()> onLeft,
                                                                  std::function<void()> onRight) const
{
    // Texts are resolved when the returned function runs. The lambda is not mutable, so the
    // actions are passed on as copies and are still there when the view is made a second time.
    return [text = std::move(text), left = said(leftText), right = said(rightText), onLeft = std::move(onLeft),
            onRight = std::move(onRight)] {
        CommonDialogEntity entity =
            CommonDialogEntity::build().setLeftButton(left(), onLeft).setRightButton(right(), onRight);
        entity.desc = text();
        return entity;
    };
}

DialogOverlay *TipDialogWidgets::showConfirm(Said text, LangKey leftText, LangKey rightText,
                                             std::function<void()> onRight)
{
    // The left action is empty: the left button has nothing of its own to run, and only the right
    // one acts.
    return showTwoButtons(confirmEntity(std::move(text), leftText, rightText, {}, std::move(onRight)));
}

DialogOverlay *TipDialogWidgets::showSingle(Said text, Said buttonText, std::function<void()> onTap, bool autoClose)
{
    // `autoClose` goes to the dialog unchanged: the two help notices pass false, the upload notice
    // true.
    return m_uix->showDialog([text = std::move(text), buttonText = std::move(buttonText), onTap = std::move(onTap),
                              autoClose, texts = m_texts, closeTop = closeTopOf(m_uix)]() -> QWidget * {
        return new CommonSingleDialog(text(), buttonText(), onTap, autoClose, texts, closeTop);
    });
}

DialogOverlay *TipDialogWidgets::showQuitDialog(std::function<void()> quit, std::function<void()> leftClick)
{
    // Builds its entity here instead of through confirmEntity because it also sets a title. The
    // texts are still read inside the function, so they follow the language.
    return showTwoButtons([texts = m_texts, quit = std::move(quit), leftClick = std::move(leftClick)] {
        CommonDialogEntity entity = CommonDialogEntity::build()
                                        .setLeftButton(texts.of(LangKey::cancel), leftClick)
                                        .setRightButton(texts.of(LangKey::quit), quit);
        entity.setTitle(texts.of(LangKey::signout));
        entity.desc = texts.of(LangKey::confirm_exist);
        return entity;
    });
}

DialogOverlay *TipDialogWidgets::showDelConnDialog(std::function<void()> onDelete)
{
    return showConfirm(said(LangKey::del_conn_tip), LangKey::cancel, LangKey::delete_, std::move(onDelete));
}

DialogOverlay *TipDialogWidgets::showCancelGenDialog(std::function<void()> onConfirm)
{
    return showConfirm(said(LangKey::cancel_gen_tip), LangKey::think_more, LangKey::confirm, std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showRestoreHotKeyDialog(std::function<void()> onConfirm)
{
    return showConfirm(said(LangKey::tip_restore_hotkey_confirm), LangKey::cancel, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showCloseHotKeyDialog(std::function<void()> onConfirm)
{
    return showConfirm(said(LangKey::tip_close_hotkey_confirm), LangKey::cancel, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showDeletePSDialog(std::function<void()> onDelete)
{
    return showConfirm(said(LangKey::delete_ps), LangKey::cancel, LangKey::delete_, std::move(onDelete));
}

DialogOverlay *TipDialogWidgets::showBatchDeleteDialog(std::function<void()> onConfirm)
{
    // The question is a fixed Chinese text in every language, while the two button labels are
    // looked up by key.
    return showConfirm(literal(QStringLiteral("确定要删除这些历史记录吗？")), LangKey::think_more, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showDelHistoryDialog(std::function<void()> onConfirm)
{
    return showConfirm(literal(QStringLiteral("确定要删除该条历史记录吗？")), LangKey::think_more, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showDeleteHistoryItemDialog(std::function<void()> onConfirm)
{
    return showConfirm(said(LangKey::tip_delete_confirm), LangKey::cancel, LangKey::confirm, std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showDeletePicDialog(std::function<void()> onDelete)
{
    return showConfirm(said(LangKey::delete_pic), LangKey::cancel, LangKey::delete_, std::move(onDelete));
}

QCoro::Task<std::optional<bool>> TipDialogWidgets::showChineseTextDialog(ChineseTextFlags flags)
{
    // Only both flags together turn the request away; with just one of them set the dialog still
    // shows.
    if (flags.panelOpen && flags.cropOpen)
        co_return std::nullopt;
    // Shared with the button actions, which are copied into the maker and may run while this
    // coroutine is suspended. It starts empty, which means that no button was tapped.
    auto answer = std::make_shared<std::optional<bool>>();
    QPointer<DialogOverlay> dialog = m_uix->showTagDialog(
        twoButtons(confirmEntity(said(LangKey::contain_chinese), LangKey::cancel, LangKey::confirm,
                                 [answer] { *answer = false; }, [answer] { *answer = true; })));
    // Leaves before the flags are set, so a window without an overlay is not marked as having an
    // open dialog.
    if (!dialog)
        co_return false;
    // The struct's members are references, so this marks the window's own variables. A QCoro task
    // starts at once, so both are set before the caller gets the task back, and a second request
    // made before the answer is ignored.
    flags.panelOpen = true;
    flags.cropOpen = true;
    // A tap on the mask answers too (false): an unanswered request would leave both flags set and
    // every later request of the window ignored.
    auto closing = dialog->untilClosed();
    co_await closing;
    // Closing without a button leaves the value empty and becomes false; nullopt is kept for the
    // ignored request alone.
    co_return answer->value_or(false);
}

QCoro::Task<bool> TipDialogWidgets::showCropHintDialog()
{
    // A plain bool is enough, since no request is ignored here: it starts false and only confirm
    // changes it, so cancel, the mask and a missing overlay give the same answer.
    auto confirmed = std::make_shared<bool>(false);
    QPointer<DialogOverlay> dialog =
        showTwoButtons(confirmEntity(literal(QStringLiteral("当前无扩图区域，\n请拖动蓝色边框调整扩图区域")), LangKey::cancel,
                                     LangKey::confirm, {}, [confirmed] { *confirmed = true; }));
    if (!dialog)
        co_return false;
    auto closing = dialog->untilClosed();
    co_await closing;
    co_return *confirmed;
}

DialogOverlay *TipDialogWidgets::showAIFailTipDialog()
{
    return showSingle(said(LangKey::ai_fail_help), said(LangKey::to_help),
                      [launch = m_launchWeb, url = m_links.aiFailure] {
                          if (launch)
                              launch(url);
                      },
                      false);
}

DialogOverlay *TipDialogWidgets::showNoControlNetTipDialog()
{
    return showSingle(said(LangKey::insert_controlnet), said(LangKey::to_help),
                      [launch = m_launchWeb, url = m_links.controlNet] {
                          if (launch)
                              launch(url);
                      },
                      false);
}

DialogOverlay *TipDialogWidgets::showUploadFailTipDialog()
{
    return showSingle(literal(QStringLiteral("网络不稳定，请重新尝试")), said(LangKey::confirm), {}, true);
}

QWidget *TipDialogWidgets::tipTitle(const QString &title, const QString &tip) const
{
    // No parent is passed, so the caller has to place the widget. The icon file is looked up once,
    // at this call.
    return new TipTitle(title, tip, m_texts.fileOf(LangImgKey::ic_tip));
}
