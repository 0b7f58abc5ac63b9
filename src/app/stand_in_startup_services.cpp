/*
 * Lets start-up run through its steps with empty placeholder services filed under fixed names. A
 * step files either a finished object or a builder, and the coroutine steps finish without waiting
 * for anything. The class leaves registerPlatform, loadLanguage and checkEnvironment pure virtual,
 * so only a derived class that supplies them can be created.
 */
#include "app/stand_in_startup_services.h"

#include "app/stand_in_service.h"
#include "core/constants.h"
#include "core/service_registry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Filed ready-made, as the start-up does with the services it prepares.
template<ServiceNameLiteral Name>
void registerPrepared()
{
    // Each name makes a StandInService type of its own, so the entries do not collide as types.
    ServiceRegistry::instance().registerInstance(std::make_shared<StandInService<Name>>());
}

// Filed as a builder, as the start-up does with the services made on their first lookup.
template<ServiceNameLiteral Name>
void registerOnFirstLookup()
{
    ServiceRegistry::instance().registerService<StandInService<Name>>(
        [] { return std::make_shared<StandInService<Name>>(); });
}

} // namespace

void StandInStartupServices::initRoutes() {}

void StandInStartupServices::openPluginChannel() {}

QCoro::Task<bool> StandInStartupServices::startEventServer()
{
    // False would end the start-up, so the placeholder reports success although it listens on
    // nothing.
    co_return true;
}

void StandInStartupServices::registerMainWindowEvents()
{
    registerOnFirstLookup<"PsEvent">();
}

void StandInStartupServices::registerPhotoshopClients()
{
    registerOnFirstLookup<"JsxClient">();
    registerPrepared<"PSClient">();
}

void StandInStartupServices::registerAccount()
{
    registerPrepared<"AccountManager">();
}

QCoro::Task<> StandInStartupServices::registerNetXManager()
{
    registerPrepared<"NetXManager">();
    // This statement is what makes the function a coroutine; without it nothing would create the
    // Task to return.
    co_return;
}

QCoro::Task<> StandInStartupServices::registerAssets()
{
    registerPrepared<"AssetsManager">();
    co_return;
}

void StandInStartupServices::registerOnDemandServices()
{
    registerOnFirstLookup<"NetX">();
}

QCoro::Task<> StandInStartupServices::registerUsageLog()
{
    registerPrepared<"AliLog">();
    co_return;
}

QCoro::Task<QString> StandInStartupServices::fetchCdnDomain()
{
    co_return Constants::qiniuDomain();
}

QCoro::Task<QString> StandInStartupServices::fetchPrivateHost()
{
    co_return QString();
}

void StandInStartupServices::sendErrorReport(const QString &) {}

QWidget *StandInStartupServices::makeMainContent()
{
    // Made without a parent, so the caller must put it into a widget tree or delete it. The label
    // and layout belong to it.
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette colours = content->palette();
    colours.setColor(QPalette::Window, QColor(0xFF424242));
    colours.setColor(QPalette::WindowText, Qt::white);
    content->setPalette(colours);
    auto *layout = new QVBoxLayout(content);
    auto *title = new QLabel(QStringLiteral("Pixvane"), content);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    return content;
}

std::shared_ptr<IMainWindowLink> StandInStartupServices::mainWindowLink()
{
    return nullptr;
}
