#include "core/error_guard.h"
#include "core/log_x.h"
#include "core/sp.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pixvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Pixvane"));
    ErrorGuard::setWindowName(QStringLiteral("MainWindow"));
    SP::init();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pixvane"));
    auto *title = new QLabel(QStringLiteral("Pixvane"), &window);
    title->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(title);
    window.resize(350, 672);
    window.show();
    LogX::i(QStringLiteral("Pixvane started"));
    return app.exec();
}
