/*
 * Builds a gallery page that shows some dialogs as plain widgets and opens others over the window
 * from buttons. A static table pairs the name of each TipDialogWidgets call with a function that
 * makes it, and the page turns the table into a grid of buttons. What the user answers travels
 * back through a Report function and ends as a toast. The button handlers hold the dialogs and UIX
 * weakly, so a tap does nothing once those are gone.
 */
#include "app/gallery/gallery_page.h"
#include "app/gallery/gallery_sections.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "model/common_dialog_entity.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/common_single_dialog.h"
#include "ui/dialogs/share_dialog.h"
#include "ui/dialogs/switch_lang_dialog.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"

#include <QGridLayout>

namespace {

// Opens one dialog; `report` shows what its answer or action was.
using Report = std::function<void(const QString &)>;
using Opener = std::function<void(TipDialogWidgets &, Report)>;

// `name` becomes the button's text and is read as Latin-1. The pointer is not owned, so it has to
// be a string literal or something else that lives as long as the table.
struct DialogEntry {
    const char *name;
    Opener open;
};

// The action a confirmation runs: a toast saying that it ran.
std::function<void()> ran(const Report &report)
{
    // Captured by value: the confirmation may run after the opener has returned and its own Report
    // is gone.
    return [report] { report(QStringLiteral("the action ran")); };
}

QString answerText(bool answer)
{
    return answer ? QStringLiteral("answer: true") : QStringLiteral("answer: false");
}

const std::vector<DialogEntry> &entries()
{
    // Built at the first call and kept until the process ends, so the returned reference stays
    // valid. A new dialog needs only a line here; the grid grows with the table.
    static const std::vector<DialogEntry> list = {
        {"showQuitDialog", [](TipDialogWidgets &d, Report r) { d.showQuitDialog(ran(r)); }},
        {"showDelConnDialog", [](TipDialogWidgets &d, Report r) { d.showDelConnDialog(ran(r)); }},
        {"showCancelGenDialog", [](TipDialogWidgets &d, Report r) { d.showCancelGenDialog(ran(r)); }},
        {"showRestoreHotKeyDialog", [](TipDialogWidgets &d, Report r) { d.showRestoreHotKeyDialog(ran(r)); }},
        {"showCloseHotKeyDialog", [](TipDialogWidgets &d, Report r) { d.showCloseHotKeyDialog(ran(r)); }},
        {"showDeletePSDialog", [](TipDialogWidgets &d, Report r) { d.showDeletePSDialog(ran(r)); }},
        {"showBatchDeleteDialog", [](TipDialogWidgets &d, Report r) { d.showBatchDeleteDialog(ran(r)); }},
        {"showDelHistoryDialog", [](TipDialogWidgets &d, Report r) { d.showDelHistoryDialog(ran(r)); }},
        {"showDeleteHistoryItemDialog",
         [](TipDialogWidgets &d, Report r) { d.showDeleteHistoryItemDialog(ran(r)); }},
        {"showDeletePicDialog", [](TipDialogWidgets &d, Report r) { d.showDeletePicDialog(ran(r)); }},
        {"showChineseTextDialog",
         [](TipDialogWidgets &d, Report r) {
             // The gallery plays both owners of the flags, and clears them after each answer.
             static bool panel = false;
             static bool crop = false;
             // The flags need no capture because they are static. That also lets the coroutine
             // clear them after the answer, when the opener that started it has already returned.
             ErrorGuard::spawn("gallery: Chinese-text dialog", [&d, r]() -> QCoro::Task<> {
                 const std::optional<bool> answer = co_await d.showChineseTextDialog({panel, crop});
                 // An empty optional means that no answer was given: nothing is reported and the
                 // flags keep their values for the next opening.
                 if (!answer)
                     co_return;
                 panel = false;
                 crop = false;
                 r(answerText(*answer));
             });
         }},
        {"showCropHintDialog",
         [](TipDialogWidgets &d, Report r) {
             ErrorGuard::spawn("gallery: crop hint", [&d, r]() -> QCoro::Task<> {
                 // This answer is a plain bool, so unlike the Chinese-text dialog there is no
                 // separate case for a missing answer, and a toast follows either way.
                 const bool answer = co_await d.showCropHintDialog();
                 r(answerText(answer));
             });
         }},
        {"showAIFailTipDialog", [](TipDialogWidgets &d, Report) { d.showAIFailTipDialog(); }},
        {"showNoControlNetTipDialog", [](TipDialogWidgets &d, Report) { d.showNoControlNetTipDialog(); }},
        {"showUploadFailTipDialog", [](TipDialogWidgets &d, Report) { d.showUploadFailTipDialog(); }},
    };
    return list;
}

} // namespace

GallerySection galleryDialogs()
{
    return {QStringLiteral("Dialogs"), [](const GalleryContext &context) -> QWidget * {
                const DialogTexts texts = context.dialogs->texts();
                auto *page = new GalleryPage;
                // Both buttons get an empty action, since this dialog is placed in the page for
                // its looks and is not opened through UIX.
                CommonDialogEntity entity = CommonDialogEntity::build()
                                                .setLeftButton(texts.of(LangKey::think_more), {})
                                                .setRightButton(texts.of(LangKey::confirm), {});
                entity.desc = texts.of(LangKey::cancel_gen_tip);
                auto *single =
                    new CommonSingleDialog(texts.of(LangKey::ai_fail_help), std::nullopt, {}, false, texts, {});
                page->addRow(QStringLiteral("CommonCenterDialog (showCancelGenDialog) and CommonSingleDialog "
                                            "(showAIFailTipDialog), as drawn inside the mask"),
                             {new CommonCenterDialog(entity, texts, {}), single});

                auto *grid = new QWidget;
                auto *layout = new QGridLayout(grid);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(10);
                // Weak references keep the buttons from prolonging the life of the services, which
                // the context owns jointly with others.
                std::weak_ptr<TipDialogWidgets> dialogs = context.dialogs;
                std::weak_ptr<UIX> uix = context.uix;
                int index = 0;
                for (const DialogEntry &entry : entries()) {
                    // Copied out of the entry, so that the tap handler owns its function and does
                    // not depend on the loop's reference.
                    const Opener open = entry.open;
                    auto *button = ButtonWidgets::CommonButton(
                        QString::fromLatin1(entry.name), {ButtonWidgets::plainGrey}, {}, 36,
                        [dialogs, uix, open] {
                            // The lock holds the dialogs for the length of the call to `open`; a
                            // dialog that waits for an answer goes on after that.
                            if (const auto d = dialogs.lock()) {
                                // The report can come long after the tap, so UIX is locked again
                                // when there is something to show. If it is gone by then, the
                                // answer is dropped.
                                open(*d, [uix](const QString &what) {
                                    if (const auto u = uix.lock())
                                        u->showToast(what);
                                });
                            }
                        },
                        Font_Semibold_600(13), 230);
                    // Fills three columns row by row: index 4 lands in row 1, column 1, and index
                    // 14 in row 4, column 2.
                    layout->addWidget(button, index / 3, index % 3);
                    ++index;
                }
                page->addBlock(QStringLiteral("Every TipDialogWidgets entry: a tap opens it over this window"), grid);
                // The gallery's user: a sample code, and a toast in place of the usage event.
                ShareDialog::Sources share{[] { return QStringLiteral("PX7Q2K"); },
                                           [uix](const QString &code) {
                                               if (const auto u = uix.lock())
                                                   u->showCenterToast(QStringLiteral("share_code: ") + code);
                                           }};
                // The language dialog as drawn only: its confirm stores the user's language, which
                // the gallery leaves alone.
                auto *chinese = new SwitchLangDialog(Lang::zh_CN, context.texts, context.uix);
                auto *traditional = new SwitchLangDialog(Lang::zh_HK, context.texts, context.uix);
                // Mouse events pass by these widgets and their children, so a click cannot reach
                // the confirm button and change the stored language.
                for (QWidget *drawn : {static_cast<QWidget *>(chinese), static_cast<QWidget *>(traditional)})
                    drawn->setAttribute(Qt::WA_TransparentForMouseEvents);
                page->addRow(QStringLiteral("ShareDialog (copy: the button or a double click on the text), and "
                                            "SwitchLangDialog with zh_CN and with zh_HK current (no row ticked)"),
                             {new ShareDialog(context.texts, context.uix, share), chinese, traditional});
                // The tap handler below keeps the texts alive through this copy, while UIX stays
                // weak as for the other buttons. It also copies `share`, because the local is gone
                // by the time of a tap.
                std::shared_ptr<I18N> langTexts = context.texts;
                page->addBlock(QStringLiteral("ShareDialog over this window"),
                               ButtonWidgets::CommonButton(
                                   QStringLiteral("ShareDialog::open"), {ButtonWidgets::plainGrey}, {}, 36,
                                   [langTexts, uix, share] {
                                       // Without UIX there is nothing to open the dialog on, so
                                       // the tap is ignored.
                                       if (const auto u = uix.lock())
                                           ShareDialog::open(langTexts, u, share);
                                   },
                                   Font_Semibold_600(13), 230));
                page->addBlock(QStringLiteral("tipTitle: hover the icon"),
                               context.dialogs->tipTitle(texts.of(LangKey::text_distort_strength),
                                                         texts.of(LangKey::ill_text_distort_strength)));
                return page;
            }};
}
