/*
 * Points PIXVANE_DOWNLOAD_DIR at the test's temporary folder and writes the saved value back in
 * TearDown; in between, helpers click and look at the overlay and the folder.
 */
#include "download_dialog_fixture.h"

#include "support/test_support.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

#include <QDir>
#include <QTest>

void DownloadDialogFixture::SetUp()
{
    clock.install();
    ValidHit::resetForTests();
    ASSERT_TRUE(server.listen());
    m_previousDownloads = qgetenv("PIXVANE_DOWNLOAD_DIR");
    qputenv("PIXVANE_DOWNLOAD_DIR", downloads.path().toUtf8());
    window->resize(800, 800);
    window->show();
    uix = std::make_shared<UIX>([this] { return window.get(); }, nullptr);
}

void DownloadDialogFixture::TearDown()
{
    uix.reset();
    window.reset();
    TestSupport::settle();
    qputenv("PIXVANE_DOWNLOAD_DIR", m_previousDownloads);
    ValidHit::resetForTests();
}

QString DownloadDialogFixture::textOf(LangKey key)
{
    // The key's own name replaces a translation, so a test can tell which text is shown without
    // language tables.
    return QStringLiteral("T:") + langKeyName(key);
}

void DownloadDialogFixture::tap(QWidget *widget)
{
    clock.advance(ValidHit::guardMs + 1);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    TestSupport::settle();
}

bool DownloadDialogFixture::isOpen() const
{
    return overlay && !overlay->isClosed();
}

QStringList DownloadDialogFixture::filesInDownloads() const
{
    // QDir leaves hidden files out unless asked, and a leftover dot-file would then go unseen.
    return QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden);
}
