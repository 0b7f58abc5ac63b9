#include "app/gallery/gallery_page.h"
#include "app/gallery/gallery_sections.h"
#include "core/i18n.h"
#include "core/error_guard.h"
#include "model/common_dialog_entity.h"
#include "ui/button_widgets.h"
#include "ui/common_center_dialog.h"
#include "ui/common_single_dialog.h"
#include "ui/pill_button.h"
#include "ui/tip_dialog_widgets.h"
#include "ui/uix.h"

#include <QGridLayout>
#include <QPointer>

namespace {

using Opener = std::function<void(TipDialogWidgets &, UIX &)>;

struct DialogEntry {
    const char *name;
    Opener open;
};

void done(UIX &uix, const QString &what)
{
    uix.showToast(what);
}

const std::vector<DialogEntry> &entries()
{
    static const std::vector<DialogEntry> list = {
        {"showQuitDialog", [](TipDialogWidgets &d, UIX &u) { d.showQuitDialog([&u] { done(u, QStringLiteral("quit")); }); }},
        {"showDelConnDialog", [](TipDialogWidgets &d, UIX &u) { d.showDelConnDialog([&u] { done(u, QStringLiteral("deleted")); }); }},
        {"showCancelGenDialog", [](TipDialogWidgets &d, UIX &u) { d.showCancelGenDialog([&u] { done(u, QStringLiteral("cancelled")); }); }},
        {"showRestoreHotKeyDialog", [](TipDialogWidgets &d, UIX &u) { d.showRestoreHotKeyDialog([&u] { done(u, QStringLiteral("restored")); }); }},
        {"showCloseHotKeyDialog", [](TipDialogWidgets &d, UIX &u) { d.showCloseHotKeyDialog([&u] { done(u, QStringLiteral("closed")); }); }},
        {"showDeletePSDialog", [](TipDialogWidgets &d, UIX &u) { d.showDeletePSDialog([&u] { done(u, QStringLiteral("deleted")); }); }},
        {"showBatchDeleteDialog", [](TipDialogWidgets &d, UIX &u) { d.showBatchDeleteDialog([&u] { done(u, QStringLiteral("deleted")); }); }},
        {"showDelHistoryDialog", [](TipDialogWidgets &d, UIX &u) { d.showDelHistoryDialog([&u] { done(u, QStringLiteral("deleted")); }); }},
        {"showDeleteHistoryItemDialog", [](TipDialogWidgets &d, UIX &u) { d.showDeleteHistoryItemDialog([&u] { done(u, QStringLiteral("deleted")); }); }},
        {"showDeletePicDialog", [](TipDialogWidgets &d, UIX &u) { d.showDeletePicDialog([&u] { done(u, QStringLiteral("deleted")); }); }},
        {"showChineseTextDialog", [](TipDialogWidgets &d, UIX &u) {
             // The gallery plays both owners of the flags, and clears them after each answer.
             static bool panel = false;
             static bool crop = false;
             ErrorGuard::spawn("gallery: Chinese-text dialog", [&d, uix = QPointer<UIX>(&u)]() -> QCoro::Task<> {
                 const std::optional<bool> answer = co_await d.showChineseTextDialog({panel, crop});
                 if (!answer)
                     co_return;
                 panel = false;
                 crop = false;
                 if (uix)
                     uix->showToast(*answer ? QStringLiteral("answer: true") : QStringLiteral("answer: false"));
             });
         }},
        {"showCropHintDialog", [](TipDialogWidgets &d, UIX &u) {
             ErrorGuard::spawn("gallery: crop hint", [&d, uix = QPointer<UIX>(&u)]() -> QCoro::Task<> {
                 const bool answer = co_await d.showCropHintDialog();
                 if (uix)
                     uix->showToast(answer ? QStringLiteral("answer: true") : QStringLiteral("answer: false"));
             });
         }},
        {"showAIFailTipDialog", [](TipDialogWidgets &d, UIX &) { d.showAIFailTipDialog(); }},
        {"showNoControlNetTipDialog", [](TipDialogWidgets &d, UIX &) { d.showNoControlNetTipDialog(); }},
        {"showUploadFailTipDialog", [](TipDialogWidgets &d, UIX &) { d.showUploadFailTipDialog(); }},
    };
    return list;
}

} // namespace

GallerySection galleryDialogs()
{
    return {QStringLiteral("Dialogs"), [](const GalleryContext &context) -> QWidget * {
                const DialogTexts texts = context.dialogs->texts();
                auto *page = new GalleryPage;
                CommonDialogEntity entity = CommonDialogEntity::build()
                                                .setLeftButton(texts.of(LangKey::think_more), {})
                                                .setRightButton(texts.of(LangKey::confirm), {});
                entity.desc = texts.of(LangKey::cancel_gen_tip);
                page->addRow(QStringLiteral("CommonCenterDialog (showCancelGenDialog) and CommonSingleDialog "
                                            "(showAIFailTipDialog), as drawn inside the mask"),
                             {new CommonCenterDialog(entity, texts, {}),
                              new CommonSingleDialog(texts.of(LangKey::ai_fail_help), std::nullopt, {}, false, texts, {})});

                auto *grid = new QWidget;
                auto *layout = new QGridLayout(grid);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(10);
                std::weak_ptr<TipDialogWidgets> dialogs = context.dialogs;
                std::weak_ptr<UIX> uix = context.uix;
                int index = 0;
                for (const DialogEntry &entry : entries()) {
                    const Opener open = entry.open;
                    auto *button = ButtonWidgets::CommonButton(
                        QString::fromLatin1(entry.name), {ButtonWidgets::plainGrey}, {}, 36,
                        [dialogs, uix, open] {
                            const auto d = dialogs.lock();
                            const auto u = uix.lock();
                            if (d && u)
                                open(*d, *u);
                        },
                        Font_Semibold_600(13), 230);
                    layout->addWidget(button, index / 3, index % 3);
                    ++index;
                }
                page->addBlock(QStringLiteral("Every TipDialogWidgets entry: a tap opens it over this window"), grid);
                page->addBlock(QStringLiteral("tipTitle: hover the icon"),
                               context.dialogs->tipTitle(texts.of(LangKey::text_distort_strength),
                                                         texts.of(LangKey::ill_text_distort_strength)));
                return page;
            }};
}
