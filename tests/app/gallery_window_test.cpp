/*
 * Drives the gallery window through its sections on a virtual clock, starting from a fresh
 * preferences file. SetUp builds the window with texts whose language configuration is already
 * loaded, and the tests then read the current page through the window's scroll area. They look the
 * page up again after each section change instead of keeping a pointer, since another section may
 * mean another widget.
 */
#include "app/gallery/gallery_sections.h"
#include "app/gallery/gallery_window.h"
#include "core/app_paths.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::drainEvents;

namespace {

struct GalleryWindowTest : testing::Test {
    VirtualTimerService clock;
    std::shared_ptr<I18N> texts;
    QPointer<GalleryWindow> window;

    void SetUp() override
    {
        // Installed first, so that timers requested from the timer service while the window is
        // built come from the virtual clock.
        clock.install();
        ValidHit::resetForTests();
        // The store is closed before its file is removed and opened again afterwards, so settings
        // left by an earlier test, such as a chosen language, do not carry over.
        SP::closeForTests();
        QFile::remove(AppPaths::preferencesFile());
        SP::init();
        texts = std::make_shared<I18N>(std::make_shared<SP>());
        texts->initCurrentLang();
        TestSupport::runTask(texts->LoadLangCfg());
        window = new GalleryWindow(texts, gallerySections());
        window->show();
    }
    void TearDown() override
    {
        delete window.data();
        drainEvents();
        SP::closeForTests();
        ValidHit::resetForTests();
    }

    // Needs a scroll area under the window, because the result of the search is dereferenced at
    // once. Null comes back only when that area holds no widget.
    QWidget *page() const { return window->findChild<QScrollArea *>()->widget(); }

    // Whether some label of the page reads `text`.
    bool pageShows(const QString &text) const
    {
        for (const QLabel *label : page()->findChildren<QLabel *>()) {
            if (label->text() == text)
                return true;
        }
        // Button captions are read through the button's own text(), so a caption counts even when
        // no QLabel carries it.
        for (const PillButton *button : page()->findChildren<PillButton *>()) {
            if (button->text() == text)
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(GalleryWindowTest, everySectionBuildsInChineseAndInEnglish)
{
    const QList<GallerySection> sections = gallerySections();
    for (const Lang lang : {Lang::zh_CN, Lang::en_US}) {
        TestSupport::runTask(window->switchLanguage(lang));
        for (int index = 0; index < sections.size(); ++index) {
            SCOPED_TRACE(sections[index].title.toStdString());
            window->showSection(index);
            ASSERT_NE(page(), nullptr);
            EXPECT_FALSE(page()->findChildren<QWidget *>().isEmpty());
        }
        // The pages read the language they were built in.
        window->showSection(0);
        EXPECT_TRUE(pageShows(texts->text(LangKey::cancel)));
    }
    // The loop ends in English. The literal proves the language really changed; comparing the page
    // with the same text source would also pass if both languages read alike.
    EXPECT_EQ(texts->text(LangKey::cancel), QStringLiteral("Cancel"));
}

TEST_F(GalleryWindowTest, eachDialogButtonOpensItsDialogOverTheGallery)
{
    const QList<GallerySection> sections = gallerySections();
    const auto dialogs = std::find_if(sections.begin(), sections.end(),
                                      [](const GallerySection &s) { return s.title == QStringLiteral("Dialogs"); });
    ASSERT_NE(dialogs, sections.end());
    window->showSection(int(dialogs - sections.begin()));
    int opened = 0;
    for (PillButton *button : page()->findChildren<PillButton *>()) {
        if (!button->text().startsWith(QStringLiteral("show")))
            continue;
        SCOPED_TRACE(button->text().toStdString());
        // Virtual time moves only when advanced, so without this step a click would fall within
        // the guard interval of the one before it.
        clock.advance(ValidHit::guardMs + 1);
        QTest::mouseClick(button, Qt::LeftButton);
        const QList<DialogOverlay *> overlays = window->findChildren<DialogOverlay *>();
        // Exactly one overlay also means the previous round's dialog is gone, which is why each
        // round dismisses and settles before the next click.
        ASSERT_EQ(overlays.size(), 1);
        overlays.first()->dismiss();
        TestSupport::settle();
        ++opened;
    }
    // Keeps the test from passing when no caption starts with "show". Adding or removing such a
    // button means changing this number.
    EXPECT_EQ(opened, 15);
}
