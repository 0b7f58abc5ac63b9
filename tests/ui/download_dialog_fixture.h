#pragma once

#include "download_double.h"
#include "support/virtual_timer_service.h"
#include "ui/dialogs/dialog_texts.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

class DialogOverlay;
class UIX;

// A window with its UIX, the HTTPS download double (trusted while the test runs) and a downloads
// folder of the test's own, for the dialogs that download files.
class DownloadDialogFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static QString textOf(LangKey key);
    static DialogTexts texts() { return DialogTexts{&textOf, {}}; }

    // A press on `widget`, after the tap guard of the previous one has passed.
    void tap(QWidget *widget);
    bool isOpen() const;
    QString downloaded(const QString &name) const { return downloads.filePath(name); }
    // Everything in the downloads folder: a partial body must never stay behind.
    QStringList filesInDownloads() const;

    VirtualTimerService clock;
    DownloadDouble::TrustScope trust;
    DownloadDouble server;
    QTemporaryDir downloads;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<UIX> uix;
    QPointer<DialogOverlay> overlay;

private:
    QByteArray m_previousDownloads;
};
