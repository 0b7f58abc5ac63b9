/*
 * Gives each dialog test fresh preferences, loaded language tables and a shown window; its helpers
 * click and let events settle.
 */
#include "dialog_test_fixture.h"

#include "core/app_paths.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "support/test_support.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

#include <QFile>
#include <QTest>

LanguageDialogWindow::LanguageDialogWindow()
    : window(std::make_unique<QWidget>())
{
    clock.install();
    ValidHit::resetForTests();
    SP::closeForTests();
    // Deleted between the close and the init, so SP starts without what an earlier test saved.
    QFile::remove(AppPaths::preferencesFile());
    SP::init();
    texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    TestSupport::runTask(texts->LoadLangCfg());
    window->resize(900, 900);
    window->show();
    uix = std::make_shared<UIX>([this] { return window.get(); }, texts);
}

LanguageDialogWindow::~LanguageDialogWindow()
{
    // The UIX reaches the window through a callback, so it is let go while the window still
    // exists.
    uix.reset();
    window.reset();
    TestSupport::settle();
    SP::closeForTests();
    ValidHit::resetForTests();
}

void LanguageDialogWindow::tap(QWidget *widget)
{
    clock.advance(ValidHit::guardMs + 1);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    TestSupport::settle();
}

void LanguageDialogWindow::tapMask(DialogOverlay *overlay)
{
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
    TestSupport::settle();
}

bool LanguageDialogWindow::open(const QPointer<DialogOverlay> &overlay)
{
    // The pointer turns null once the overlay is deleted; one closed but not yet deleted also
    // counts as not open.
    return overlay && !overlay->isClosed();
}
