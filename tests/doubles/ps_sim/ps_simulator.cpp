#include "ps_simulator.h"

#include "sim_document.h"

#include "photoshop_bridge.grpc.pb.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_context.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

const std::string paramsBegin = "/*pixvane:params*/";
const std::string paramsEnd = "/*pixvane:params-end*/";

// The parameter literal of a filled script; nothing for a script without one (the probe).
std::optional<Json> paramsOf(const std::string &script)
{
    const auto begin = script.find(paramsBegin);
    if (begin == std::string::npos)
        return std::nullopt;
    const auto from = begin + paramsBegin.size();
    const auto end = script.find(paramsEnd, from);
    if (end == std::string::npos)
        return std::nullopt;
    Json params = Json::parse(script.substr(from, end - from), nullptr, false);
    if (params.is_discarded() || !params.is_object())
        return std::nullopt;
    return params;
}

// The call appended after the library: the last line that holds anything.
QString callOf(const std::string &script)
{
    const QStringList lines = QString::fromStdString(script).split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

QString text(const Json &params, const char *key)
{
    const auto found = params.find(key);
    return found != params.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

void writePlain(const QString &path, const QByteArray &bytes)
{
    // Deliberately not atomic: a script writes its files in place.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray answer(int code, const QString &msg, const QString &tag)
{
    return QByteArray::fromStdString(
        Json{{"code", code}, {"msg", msg.toStdString()}, {"callback_tag", tag.toStdString()}}.dump());
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

struct PsSimulator::Impl : public JsxCommand::CallbackService {
    Options options;
    SimDocument document;
    std::unique_ptr<grpc::Server> server;
    int port = 0;
    mutable std::mutex mutex;
    QStringList scripts;
    std::vector<std::thread> workers;
    bool stopping = false;

    explicit Impl(Options o)
        : options(std::move(o))
        , document(options.documentSize, options.selection)
    {
    }

    grpc::ServerUnaryReactor *DoCommand(grpc::CallbackServerContext *context, const DoCommandRequest *request,
                                        DoCommandResponse *response) override
    {
        const std::string script = request->content();
        {
            std::lock_guard lock(mutex);
            scripts.append(QString::fromStdString(script));
            record(scripts.size(), script);
            if (const auto params = paramsOf(script); params && !stopping) {
                const QString call = callOf(script);
                workers.emplace_back([this, params = *params, call] { run(params, call); });
            }
        }
        response->set_result(0);
        response->set_msg("ok");
        auto *reactor = context->DefaultReactor();
        reactor->Finish(grpc::Status::OK);
        return reactor;
    }

    void record(qsizetype number, const std::string &script) const
    {
        if (options.recordDir.isEmpty())
            return;
        QDir().mkpath(options.recordDir + QStringLiteral("/scripts"));
        writePlain(options.recordDir + QStringLiteral("/scripts/%1.jsx").arg(number, 4, 10, QLatin1Char('0')),
                   QByteArray::fromStdString(script));
    }

    void run(const Json &params, const QString &call)
    {
        const QString folder = text(params, "output_folder");
        const QString tag = text(params, "callback_tag");
        const QString callbackPath = folder + text(params, "callback_file_name");
        QDir().mkpath(folder);

        switch (options.fault) {
        case Fault::code1002:
            writePlain(callbackPath, answer(-1002, QStringLiteral("no selection"), tag));
            return;
        case Fault::code1999:
            writePlain(callbackPath, answer(-1999, options.pluginMessage, tag));
            return;
        case Fault::slow:
            pause(options.delayMs);
            break;
        case Fault::staleTagFirst:
            writePlain(callbackPath, answer(1, QStringLiteral("success"), QStringLiteral("time_0")));
            pause(options.delayMs);
            break;
        default:
            break;
        }

        int code = 1;
        QString message = QStringLiteral("success");
        if (call == QLatin1String("RunGetSelectionConfig()")) {
            writeConfig(params, folder);
        } else if (call == QLatin1String("RunGetImage()")) {
            writeConfig(params, folder);
            writePictures(params, folder);
        } else if (call == QLatin1String("RunPushImage()")) {
            message = placeLayer(params, folder);
            if (!message.isEmpty())
                code = -1999;
            else
                message = QStringLiteral("success");
        } else {
            code = -1006;
            message = QStringLiteral("unknown call: ") + call;
        }

        const QByteArray full = answer(code, message, tag);
        switch (options.fault) {
        case Fault::noAnswer:
            return;
        case Fault::partialWrite:
            writePlain(callbackPath, full.left(full.size() / 2));
            pause(options.delayMs);
            writePlain(callbackPath, full);
            return;
        default:
            writePlain(callbackPath, full);
        }
    }

    void writeConfig(const Json &params, const QString &folder) const
    {
        writePlain(folder + text(params, "config_file_name"), QByteArray::fromStdString(document.config(params).dump()));
    }

    void writePictures(const Json &params, const QString &folder) const
    {
        const QRect area = document.exportArea(params.value("padding", 0.0));
        document.picture(area).save(folder + text(params, "origin_file_name"), "PNG");
        document.mask(area).save(folder + text(params, "mask_file_name"), "JPG", 100);
    }

    // Empty on success, else the plug-in's message.
    QString placeLayer(const Json &params, const QString &folder) const
    {
        QFile configFile(folder + text(params, "config_file_name"));
        if (!configFile.open(QIODevice::ReadOnly))
            return QStringLiteral("the selection geometry is missing");
        const Json config = Json::parse(configFile.readAll().toStdString(), nullptr, false);
        const QImage result(folder + text(params, "ai_file_name"));
        if (result.isNull())
            return QStringLiteral("the result picture is missing");
        if (options.recordDir.isEmpty())
            return {};
        std::lock_guard lock(mutex);
        const QString journal = options.recordDir + QStringLiteral("/layers.json");
        Json layers = Json::array();
        QFile existing(journal);
        if (existing.open(QIODevice::ReadOnly)) {
            layers = Json::parse(existing.readAll().toStdString(), nullptr, false);
            if (!layers.is_array())
                layers = Json::array();
        }
        layers.push_back(Json{{"name", "Pixvane " + text(params, "pid").toStdString()},
                              {"bounds", config.is_object() ? config.value("bounds", Json::array()) : Json::array()},
                              {"width", result.width()},
                              {"height", result.height()}});
        QSaveFile out(journal);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QByteArray::fromStdString(layers.dump()));
            out.commit();
        }
        return {};
    }
};

std::optional<PsSimulator::Fault> PsSimulator::faultFromName(const QString &name)
{
    static const std::pair<const char *, Fault> names[] = {
        {"none", Fault::none},
        {"slow", Fault::slow},
        {"stale-tag", Fault::staleTagFirst},
        {"partial-write", Fault::partialWrite},
        {"no-answer", Fault::noAnswer},
        {"code-1002", Fault::code1002},
        {"code-1999", Fault::code1999},
        {"not-listening", Fault::notListening},
    };
    for (const auto &[text, fault] : names) {
        if (name == QLatin1String(text))
            return fault;
    }
    return std::nullopt;
}

PsSimulator::PsSimulator(Options options)
    : d(std::make_unique<Impl>(std::move(options)))
{
}

PsSimulator::~PsSimulator()
{
    stop();
}

bool PsSimulator::start(int port)
{
    if (d->options.fault == Fault::notListening)
        return false;
    grpc::ServerBuilder builder;
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &d->port);
    builder.RegisterService(d.get());
    d->server = builder.BuildAndStart();
    if (!d->server || d->port == 0) {
        d->server.reset();
        d->port = 0;
        return false;
    }
    return true;
}

void PsSimulator::stop()
{
    if (d->server) {
        d->server->Shutdown(std::chrono::system_clock::now());
        d->server->Wait();
        d->server.reset();
    }
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        workers.swap(d->workers);
    }
    for (auto &worker : workers)
        worker.join();
}

int PsSimulator::port() const
{
    return d->port;
}

QStringList PsSimulator::scripts() const
{
    std::lock_guard lock(d->mutex);
    return d->scripts;
}
