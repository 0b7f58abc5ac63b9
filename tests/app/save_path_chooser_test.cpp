// The system's save dialog as the result tiles and the art fusion window ask it for a file.
#include "app/panel_window_ports.h"
#include "core/error_guard.h"
#include "support/test_support.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// However the dialog is left, the question gets its answer: the path accepted, nothing when
// cancelled or when the window goes while the dialog is open.
TEST(QtSavePathChooserTest, everyWayOutOfTheDialogAnswersTheQuestion)
{
    enum class Leave { accept, cancel, windowGoes };
    const QString target = TestSupport::dataDir() + QStringLiteral("/copy.png");
    const struct {
        const char *name;
        Leave leave;
        std::optional<QString> answer;
    } cases[] = {
        {"accepted", Leave::accept, target},
        {"cancelled", Leave::cancel, std::nullopt},
        {"window gone", Leave::windowGoes, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<QWidget>();
        window->resize(600, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QtSavePathChooser chooser([&window] { return window.get(); });
        bool answered = false;
        std::optional<QString> chosen = QStringLiteral("unset");
        ErrorGuard::spawn("test save", [&]() -> QCoro::Task<> {
            chosen = co_await chooser.choose(QStringLiteral("pixvane_7.png"));
            answered = true;
        });
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(TestSupport::waitUntil([&] { return (dialog = window->findChild<QFileDialog *>()) && dialog->isVisible(); }));
        EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/pixvane_7.png")));
        switch (c.leave) {
        case Leave::accept:
            // As the user types a whole path into the name field.
            ASSERT_TRUE(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")));
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(target);
            static_cast<QDialog *>(dialog)->accept();
            break;
        case Leave::cancel:
            dialog->reject();
            break;
        case Leave::windowGoes:
            window.reset();
            break;
        }
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answered; })) << "the question was never answered";
        EXPECT_EQ(chosen, c.answer) << chosen.value_or("none").toStdString();
        TestSupport::drainEvents();
        if (window) {
            EXPECT_FALSE(window->findChild<QFileDialog *>()) << "the dialog was left behind";
        }
    }
}
