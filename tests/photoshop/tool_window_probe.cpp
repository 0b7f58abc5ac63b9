// A tool window's side of the window channel as its own process: makes its event client the way a
// tool window does at start (port and secret from the environment), asks the main window
// everything a tool window asks, and prints the answers as one JSON object.
#include "core/constants.h"
#include "model/history_list_item.h"
#include "model/typed_json.h"
#include "photoshop/event_secret.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/ps_event.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> probe()
{
    GrpcWindowChannel channel(std::make_shared<PsEvent>(NewGrpcChannel(QStringLiteral("127.0.0.1"), Constants::eventPort()),
                                                        EventSecret::fromEnvironment()));
    HistoryListItem prompt;
    prompt.name = QStringLiteral("from a tool window");
    prompt.time = QStringLiteral("1700000000123");
    Json answers = Json::object();
    answers["commonParams"] = co_await channel.getCommonParams();
    answers["qiniuDomain"] = (co_await channel.getQiniuDomain()).toStdString();
    answers["privateHost"] = (co_await channel.getPrivateHost()).toStdString();
    answers["currentAIOperate"] = AIOperateKeyExtension::name(co_await channel.getCurrentAIOperate()).toStdString();
    answers["isGenerating"] = co_await channel.checkAIIsGenerating();
    answers["mixStyleList"] = TypedJson::toJsonList(co_await channel.getMixStyleList());
    answers["promptTypeList"] = TypedJson::toJsonList(co_await channel.getPromptTypeList());
    answers["close"] = (co_await channel.closeSubWindowWindowId(40)).toStdString();
    answers["savedPrompt"] = co_await channel.saveSubWindowPrompt(prompt);
    std::fprintf(stdout, "%s\n", answers.dump().c_str());
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, [] { static auto running = probe(); });
    return app.exec();
}
