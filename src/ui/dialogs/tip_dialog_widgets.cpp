#include "ui/dialogs/tip_dialog_widgets.h"

#include "model/common_dialog_entity.h"
#include "ui/controls/tip_title.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/common_single_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"

#include <QPointer>

namespace {

constexpr const char *builtInHelpUrl = "https://help.pixvane.app/desktop";

} // namespace

QUrl TipDialogWidgets::HelpLinks::document()
{
    if (qEnvironmentVariableIsSet("PIXVANE_HELP_URL"))
        return QUrl(qEnvironmentVariable("PIXVANE_HELP_URL"));
    return QUrl(QString::fromLatin1(builtInHelpUrl));
}

QUrl TipDialogWidgets::HelpLinks::section(const QString &anchor)
{
    QUrl url = document();
    url.setFragment(anchor);
    return url;
}

TipDialogWidgets::HelpLinks TipDialogWidgets::HelpLinks::fromBuild()
{
    HelpLinks links;
    links.aiFailure = section(QStringLiteral("ai-failure"));
    links.controlNet = section(QStringLiteral("controlnet"));
    return links;
}

TipDialogWidgets::TipDialogWidgets(std::shared_ptr<UIX> uix, DialogTexts texts,
                                   std::shared_ptr<const WebLinkOpener> web, HelpLinks links)
    : m_uix(std::move(uix))
    , m_texts(std::move(texts))
    , m_web(std::move(web))
    , m_links(std::move(links))
{
}

std::function<void()> TipDialogWidgets::closeTopOf(const std::shared_ptr<UIX> &uix)
{
    return [weak = std::weak_ptr<UIX>(uix)] {
        if (const std::shared_ptr<UIX> uix = weak.lock()) {
            // Closing completes at once; nothing waits for it.
            auto closing = uix->closeDialog();
        }
    };
}

DialogOverlay *TipDialogWidgets::showTwoButtons(CommonDialogEntity entity)
{
    return m_uix->showDialog(new CommonCenterDialog(std::move(entity), m_texts, closeTopOf(m_uix)));
}

DialogOverlay *TipDialogWidgets::showConfirm(const QString &text, LangKey leftText, LangKey rightText,
                                             std::function<void()> onRight)
{
    CommonDialogEntity entity = CommonDialogEntity::build()
                                    .setLeftButton(m_texts.of(leftText), {})
                                    .setRightButton(m_texts.of(rightText), std::move(onRight));
    entity.desc = text;
    return showTwoButtons(std::move(entity));
}

DialogOverlay *TipDialogWidgets::showSingle(const QString &text, std::optional<QString> buttonText,
                                            std::function<void()> onTap, bool autoClose)
{
    return m_uix->showDialog(
        new CommonSingleDialog(text, std::move(buttonText), std::move(onTap), autoClose, m_texts, closeTopOf(m_uix)));
}

DialogOverlay *TipDialogWidgets::showQuitDialog(std::function<void()> quit, std::function<void()> leftClick)
{
    CommonDialogEntity entity = CommonDialogEntity::build()
                                    .setLeftButton(m_texts.of(LangKey::cancel), std::move(leftClick))
                                    .setRightButton(m_texts.of(LangKey::quit), std::move(quit));
    entity.setTitle(m_texts.of(LangKey::signout));
    entity.desc = m_texts.of(LangKey::confirm_exist);
    return showTwoButtons(std::move(entity));
}

DialogOverlay *TipDialogWidgets::showDelConnDialog(std::function<void()> onDelete)
{
    return showConfirm(m_texts.of(LangKey::del_conn_tip), LangKey::cancel, LangKey::delete_, std::move(onDelete));
}

DialogOverlay *TipDialogWidgets::showCancelGenDialog(std::function<void()> onConfirm)
{
    return showConfirm(m_texts.of(LangKey::cancel_gen_tip), LangKey::think_more, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showRestoreHotKeyDialog(std::function<void()> onConfirm)
{
    return showConfirm(m_texts.of(LangKey::tip_restore_hotkey_confirm), LangKey::cancel, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showCloseHotKeyDialog(std::function<void()> onConfirm)
{
    return showConfirm(m_texts.of(LangKey::tip_close_hotkey_confirm), LangKey::cancel, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showDeletePSDialog(std::function<void()> onDelete)
{
    return showConfirm(m_texts.of(LangKey::delete_ps), LangKey::cancel, LangKey::delete_, std::move(onDelete));
}

DialogOverlay *TipDialogWidgets::showBatchDeleteDialog(std::function<void()> onConfirm)
{
    return showConfirm(QStringLiteral("确定要删除这些历史记录吗？"), LangKey::think_more, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showDelHistoryDialog(std::function<void()> onConfirm)
{
    return showConfirm(QStringLiteral("确定要删除该条历史记录吗？"), LangKey::think_more, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showDeleteHistoryItemDialog(std::function<void()> onConfirm)
{
    return showConfirm(m_texts.of(LangKey::tip_delete_confirm), LangKey::cancel, LangKey::confirm,
                       std::move(onConfirm));
}

DialogOverlay *TipDialogWidgets::showDeletePicDialog(std::function<void()> onDelete)
{
    return showConfirm(m_texts.of(LangKey::delete_pic), LangKey::cancel, LangKey::delete_, std::move(onDelete));
}

QCoro::Task<std::optional<bool>> TipDialogWidgets::showChineseTextDialog(ChineseTextFlags flags)
{
    if (flags.panelOpen && flags.cropOpen)
        co_return std::nullopt;
    auto answer = std::make_shared<std::optional<bool>>();
    CommonDialogEntity entity =
        CommonDialogEntity::build()
            .setLeftButton(m_texts.of(LangKey::cancel), [answer] { *answer = false; })
            .setRightButton(m_texts.of(LangKey::confirm), [answer] { *answer = true; });
    entity.desc = m_texts.of(LangKey::contain_chinese);
    QPointer<DialogOverlay> dialog =
        m_uix->showTagDialog(new CommonCenterDialog(std::move(entity), m_texts, closeTopOf(m_uix)));
    if (!dialog)
        co_return false;
    flags.panelOpen = true;
    flags.cropOpen = true;
    // A tap on the mask answers too (false): an unanswered request would leave both flags set and
    // every later request of the window ignored.
    auto closing = dialog->untilClosed();
    co_await closing;
    co_return answer->value_or(false);
}

QCoro::Task<bool> TipDialogWidgets::showCropHintDialog()
{
    auto confirmed = std::make_shared<bool>(false);
    CommonDialogEntity entity = CommonDialogEntity::build()
                                    .setLeftButton(m_texts.of(LangKey::cancel), {})
                                    .setRightButton(m_texts.of(LangKey::confirm), [confirmed] { *confirmed = true; });
    entity.desc = QStringLiteral("当前无扩图区域，\n请拖动蓝色边框调整扩图区域");
    QPointer<DialogOverlay> dialog = showTwoButtons(std::move(entity));
    if (!dialog)
        co_return false;
    auto closing = dialog->untilClosed();
    co_await closing;
    co_return *confirmed;
}

DialogOverlay *TipDialogWidgets::showAIFailTipDialog()
{
    return showSingle(m_texts.of(LangKey::ai_fail_help), m_texts.of(LangKey::to_help),
                      [web = m_web, url = m_links.aiFailure] {
                          if (web)
                              web->open(url);
                      },
                      false);
}

DialogOverlay *TipDialogWidgets::showNoControlNetTipDialog()
{
    return showSingle(m_texts.of(LangKey::insert_controlnet), m_texts.of(LangKey::to_help),
                      [web = m_web, url = m_links.controlNet] {
                          if (web)
                              web->open(url);
                      },
                      false);
}

DialogOverlay *TipDialogWidgets::showUploadFailTipDialog()
{
    return showSingle(QStringLiteral("网络不稳定，请重新尝试"), m_texts.of(LangKey::confirm), {}, true);
}

QWidget *TipDialogWidgets::tipTitle(const QString &title, const QString &tip) const
{
    return new TipTitle(title, tip, m_texts.fileOf(LangImgKey::ic_tip));
}
