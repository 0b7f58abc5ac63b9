#include "app/entry_page.h"

#include "fleet/multi_window_tools.h"
#include "fleet/window_fleet.h"

#include <QFont>
#include <QLocale>
#include <QVBoxLayout>

EntryPage::EntryPage(QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    setFont(QFont(QStringLiteral("ComicNeue")));
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    MultiWindowTools::installBusHandler();
}

EntryPage::~EntryPage()
{
    WindowFleet::setMethodHandler(nullptr);
}
