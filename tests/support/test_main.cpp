#include "support/test_support.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

int main(int argc, char **argv)
{
    // Widget tests run without a display; tests labelled x11 set QT_QPA_PLATFORM themselves.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PIXVANE_LOG_STDERR", qgetenv("PIXVANE_TEST_LOG").isEmpty() ? "0" : "1");

    // Every test process gets its own data folders, so tests can run in parallel.
    std::unique_ptr<QTemporaryDir> home;
    if (qEnvironmentVariableIsEmpty("PIXVANE_DATA_DIR")) {
        home = std::make_unique<QTemporaryDir>();
        qputenv("PIXVANE_DATA_DIR", (home->path() + QStringLiteral("/support")).toLocal8Bit());
        qputenv("PIXVANE_DOWNLOAD_DIR", (home->path() + QStringLiteral("/downloads")).toLocal8Bit());
    }

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("PixvaneTest"));
    QCoreApplication::setApplicationName(QStringLiteral("PixvaneTest"));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
