/*
 * Takes scripts over gRPC or from runScript(), queues them and runs them one at a time on a worker
 * thread against a simulated Photoshop. A call is answered once its script is queued, not once it
 * has run; the result shows in the files the script writes, in runs() and in snapshot(). Faults
 * change that path at different points: the server, the call, the time before the run, or the
 * writing of the callback file. One mutex guards the queue and its records, a second guards the
 * Photoshop state, so calls are still taken during a long script.
 */
#include "ps_simulator.h"

#include "extend_script_host.h"
#include "sim_picture_files.h"

#include "grpc_callback_hold.h"
#include "photoshop_bridge_services.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_context.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

using Json = nlohmann::ordered_json;

namespace {

const std::string paramsBegin = "/*pixvane:params*/";
const std::string paramsEnd = "/*pixvane:params-end*/";

// The parameter literal of a filled script; nothing for any other script. The fault modes need
// the folder and tag of the answer before the script runs.
std::optional<Json> paramsOf(const std::string &script)
{
    const auto begin = script.find(paramsBegin);
    if (begin == std::string::npos)
        return std::nullopt;
    const auto from = begin + paramsBegin.size();
    const auto end = script.find(paramsEnd, from);
    if (end == std::string::npos)
        return std::nullopt;
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // turns into nothing.
    Json params = Json::parse(script.substr(from, end - from), nullptr, false);
    if (params.is_discarded() || !params.is_object())
        return std::nullopt;
    return params;
}

// The last line that is not blank, trimmed; it names the run in Run::call and in the message about
// a stopped script.
QString lastLine(const QString &script)
{
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

// An absent key and a value that is not a string both give an empty string, so callers need no
// check of their own.
QString text(const Json &params, const char *key)
{
    const auto found = params.find(key);
    return found != params.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

void writePlain(const QString &path, const QByteArray &bytes)
{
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

// QRect's right() and bottom() are the last pixel inside, hence the + 1: a rectangle at 100,120 of
// 400 by 300 has right() 499 and is written as [100, 120, 500, 420]. An empty one becomes null.
Json rectJson(QRect rect)
{
    if (rect.isEmpty())
        return nullptr;
    return Json::array({rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
}

// What state.json tells about the simulated Photoshop.
Json describe(const SimPhotoshop &photoshop)
{
    Json documents = Json::array();
    for (const auto &document : photoshop.documents()) {
        Json layers = Json::array();
        for (const SimLayer &layer : document->layers())
            layers.push_back({{"name", layer.name.toStdString()}, {"visible", layer.visible},
                              {"bounds", rectJson(layer.pixels.contentBounds())}});
        Json channels = Json::array();
        for (const SimChannel &channel : document->channels())
            channels.push_back(channel.name.toStdString());
        documents.push_back({{"id", document->id()},
                             {"name", document->name().toStdString()},
                             {"mode", int(document->mode())},
                             {"bits", document->bits()},
                             {"size", {document->size().width(), document->size().height()}},
                             {"selection", rectJson(document->selectionBounds())},
                             {"layers", layers},
                             {"channels", channels}});
    }
    const auto active = photoshop.active();
    return {{"active", active ? active->id() : 0}, {"rulerUnits", photoshop.rulerUnits}, {"documents", documents}};
}

// The highest number of a script already kept in `scriptsDir` ("<n>.jsx"), 0 when there is none.
// A simulator started again into the same folder (the demo's "打开" after the first one ended)
// numbers on from there instead of writing over the earlier run's scripts.
qsizetype lastKeptScript(const QString &scriptsDir)
{
    qsizetype last = 0;
    const QStringList names = QDir(scriptsDir).entryList({QStringLiteral("*.jsx")}, QDir::Files);
    for (const QString &name : names) {
        bool numeric = false;
        // "0012.jsx" without its last four characters is "0012", read as 12. A name that is not a
        // number, such as "notes.jsx", is skipped.
        const qsizetype number = name.chopped(4).toLongLong(&numeric);
        if (numeric && number > last)
            last = number;
    }
    return last;
}

} // namespace

// The gRPC service and everything its threads share with the worker. DoCommand() and answerHeld()
// feed the queue and work() empties it. No method here holds both mutexes at once.
struct PsSimulator::Impl : public JsxCommand::CallbackService {
    Options options;
    std::unique_ptr<grpc::Server> server;
    int port = 0;

    mutable std::mutex mutex;  // the queue, the scripts received and the runs
    // Signalled when a script is queued, when a run ends and when the simulator stops; work() and
    // waitIdle() both wait on it, so wake-ups go to all waiters.
    mutable std::condition_variable changed;
    QStringList scripts;
    qsizetype keptBefore = 0;  // scripts an earlier run left in the record folder
    std::deque<QString> queue;
    // True from the moment a script leaves the queue until its Run is stored, so that waitIdle()
    // does not take the empty queue for idleness.
    bool running = false;
    bool stopping = false;
    QList<Run> runs;
    // The holdsCall fault: calls taken and not answered, with their scripts; held until released.
    bool holding = false;
    struct Held {
        grpc::ServerUnaryReactor *reactor;
        DoCommandResponse *response;
        QString script;
    };
    std::vector<Held> held;
    std::thread worker;

    mutable std::mutex stateMutex;  // held while a script runs
    SimPhotoshop photoshop;
    // Guarded by stateMutex, as photoshop is: both execute() and start() write pictures.
    std::map<int, QByteArray> shownDocuments;  // the last picture written of each document

    explicit Impl(Options o)
        : options(std::move(o))
        , photoshop(options.scene.build())
    {
        holding = options.fault == Fault::holdsCall;
        if (!options.recordDir.isEmpty())
            keptBefore = lastKeptScript(options.recordDir + QStringLiteral("/scripts"));
    }

    grpc::ServerUnaryReactor *DoCommand(grpc::CallbackServerContext *context, const DoCommandRequest *request,
                                        DoCommandResponse *response) override
    {
        // The plug-in runs "jsx" commands with the script as content and nothing else.
        if (request->cmd() != "jsx" || !request->parameter().empty()) {
            response->set_result(refusedCode);
            response->set_msg("refused: the plug-in runs cmd \"jsx\" with an empty parameter");
        } else {
            const QString script = QString::fromStdString(request->content());
            {
                std::lock_guard lock(mutex);
                scripts.append(script);
                // Numbered under the same lock as the append, so that the file number follows the
                // order in scripts(): with 12 kept from before, the first script here is 13.
                record(keptBefore + scripts.size(), script);
                if (holding) {
                    // Returning the reactor without finishing it leaves the call open. The
                    // response belongs to gRPC and can be filled in until Finish() is called.
                    held.push_back({context->DefaultReactor(), response, script});
                    return held.back().reactor;
                }
            }
            // Outside the block above, because enqueue() locks the same mutex, which is not
            // recursive. It comes before the answer, so a caller that has its "ok" and then calls
            // waitIdle() waits for this script too.
            enqueue(script);
            response->set_result(0);
            response->set_msg("ok");
        }
        auto *reactor = context->DefaultReactor();
        reactor->Finish(grpc::Status::OK);
        return reactor;
    }

    // Answers the calls held; `taken`: as taken (their scripts run), else as refused by a plug-in
    // going away.
    void answerHeld(bool taken)
    {
        std::vector<Held> answering;
        {
            std::lock_guard lock(mutex);
            // Once released, holding stays off and later calls are answered at once.
            holding = holding && !taken;
            // Swapped out under the lock and answered after it, since enqueue() needs the mutex
            // and Finish() calls into gRPC.
            answering.swap(held);
        }
        for (const Held &call : answering) {
            if (!taken) {
                call.reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the plug-in is stopping"));
                continue;
            }
            enqueue(call.script);
            // The response has to be complete before Finish(), after which gRPC may send and free
            // it.
            call.response->set_result(0);
            call.response->set_msg("ok");
            call.reactor->Finish(grpc::Status::OK);
        }
    }

    // Scripts that come once stopping is set are dropped. The caller must not hold the mutex.
    void enqueue(const QString &script)
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        queue.push_back(script);
        changed.notify_all();
    }

    void record(qsizetype number, const QString &script) const
    {
        if (options.recordDir.isEmpty())
            return;
        QDir().mkpath(options.recordDir + QStringLiteral("/scripts"));
        // Padded to four digits so that the files sort by number: script 7 is "0007.jsx".
        // lastKeptScript() reads these names back.
        writePlain(options.recordDir + QStringLiteral("/scripts/%1.jsx").arg(number, 4, 10, QLatin1Char('0')), script.toUtf8());
    }

    // The worker's loop. The mutex is free while a script executes, so calls can go on filling the
    // queue.
    void work()
    {
        for (;;) {
            QString script;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stopping || !queue.empty(); });
                // Tested before the queue is looked at: scripts still waiting when the simulator
                // ends are not run, while one already running is finished first.
                if (stopping)
                    return;
                script = queue.front();
                queue.pop_front();
                running = true;
            }
            Run run = execute(script);
            {
                // The Run is stored and the flag cleared under one lock, so whoever sees
                // waitIdle() succeed finds the run in runs().
                std::lock_guard lock(mutex);
                runs.append(run);
                running = false;
            }
            changed.notify_all();
        }
    }

    // Runs one script on the worker thread. Faults that answer or wait beforehand come first and
    // need the script's parameters; a script without them runs normally.
    Run execute(const QString &script)
    {
        Run run;
        run.call = lastLine(script);
        const std::optional<Json> params = paramsOf(script.toStdString());
        const QString folder = params ? text(*params, "output_folder") : QString();
        const QString tag = params ? text(*params, "callback_tag") : QString();
        // Joined as they stand, so output_folder has to end with its own separator.
        const QString callbackPath = params ? folder + text(*params, "callback_file_name") : QString();

        if (params) {
            switch (options.fault) {
            // The two code faults answer in the script's place and return: the script never runs,
            // the documents stay as they were and state.json is not rewritten. The run still
            // counts as completed.
            case Fault::code1002:
                QDir().mkpath(folder);
                writePlain(callbackPath, answer(-1002, QStringLiteral("no selection"), tag));
                run.completed = true;
                return run;
            case Fault::code1999:
                QDir().mkpath(folder);
                writePlain(callbackPath, answer(-1999, options.pluginMessage, tag));
                run.completed = true;
                return run;
            case Fault::slow:
                // Waits before stateMutex is taken, so snapshot() is not blocked by the delay.
                pause(options.delayMs);
                break;
            case Fault::staleTagFirst:
                QDir().mkpath(folder);
                // An answer that reports success under another tag. The script then runs and gives
                // its own, so a reader has to compare callback_tag before it believes the file.
                writePlain(callbackPath, answer(1, QStringLiteral("success"), QStringLiteral("time_0")));
                pause(options.delayMs);
                break;
            // The remaining faults act elsewhere: two on the callback file's write below, one in
            // DoCommand() and one in start().
            default:
                break;
            }
        }

        std::lock_guard lock(stateMutex);
        // Decides in which pieces a file the script writes reaches the disk. Only the callback
        // file is tampered with; pictures and other files go out whole. Both paths are cleaned
        // first, so "a//b" and "a/b" count as the same file.
        photoshop.planWrite = [this, callbackPath](const QString &path, const QByteArray &bytes) {
            std::vector<SimPhotoshop::WritePiece> pieces{{bytes, 0}};
            if (callbackPath.isEmpty() || QDir::cleanPath(path) != QDir::cleanPath(callbackPath))
                return pieces;
            if (options.fault == Fault::noAnswer)
                return std::vector<SimPhotoshop::WritePiece>();
            // Half the size is rounded down and mid() starts where left() ended, so no byte is
            // lost or doubled: 5 bytes become 2 and 3.
            if (options.fault == Fault::partialWrite)
                return std::vector<SimPhotoshop::WritePiece>{{bytes.left(bytes.size() / 2), options.delayMs},
                                                             {bytes.mid(bytes.size() / 2), 0}};
            return pieces;
        };
        const ExtendScriptHost::Outcome outcome = ExtendScriptHost(photoshop).run(script);
        // The function holds this script's callback path and a pointer to this Impl, so it is
        // removed before the lock is released and snapshot() can copy photoshop.
        photoshop.planWrite = nullptr;
        run.completed = outcome.completed;
        run.error = outcome.error;
        if (!outcome.completed)
            std::fprintf(stderr, "ps-sim: %s stopped: %s\n", qPrintable(run.call.left(80)), qPrintable(outcome.error.left(400)));
        if (!options.recordDir.isEmpty()) {
            // QSaveFile replaces the old file only on commit(), so someone reading state.json
            // during a run gets the earlier or the new state, not half of one.
            QSaveFile state(options.recordDir + QStringLiteral("/state.json"));
            if (state.open(QIODevice::WriteOnly)) {
                state.write(QByteArray::fromStdString(describe(photoshop).dump(2)));
                state.commit();
            }
            writeDocumentPictures();
        }
        return run;
    }

    // Each open document as the designer would see it, "document-<id>.png" in the record folder,
    // written when it changed; the path is printed so that the demo's user can open it.
    void writeDocumentPictures()
    {
        for (const auto &document : photoshop.documents()) {
            SimRaster composite = document->composite();
            // Other colour modes are converted to RGB for the PNG; the composite is a separate
            // raster, so the document keeps its mode.
            if (composite.mode() != SimColorMode::rgb && composite.mode() != SimColorMode::grayscale)
                composite = composite.withMode(SimColorMode::rgb);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!composite.toImage().save(&buffer, "PNG"))
                continue;
            // Compares the encoded bytes. For a document not seen before, the lookup creates an
            // empty entry, which differs from any PNG, so its first picture is written.
            if (shownDocuments[document->id()] == png)
                continue;
            shownDocuments[document->id()] = png;
            const QString path = QDir(options.recordDir).absoluteFilePath(QStringLiteral("document-%1.png").arg(document->id()));
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit()) {
                std::fprintf(stdout, "document \"%s\" written to %s\n", qPrintable(document->name()), qPrintable(path));
                std::fflush(stdout);
            }
        }
    }
};

// Names must match exactly, including case; an unknown one gives nothing, which is different from
// Fault::none.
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
        {"hold-call", Fault::holdsCall},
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
    // Results and documents up to 8192 px square must open, as they do in Photoshop.
    if (QImageReader::allocationLimit() < SimPictureFiles::allocationLimitMb())
        QImageReader::setAllocationLimit(SimPictureFiles::allocationLimitMb());
    // Started here and not in start(), so runScript() works without a server. It comes last
    // because work() uses d at once.
    d->worker = std::thread([this] { d->work(); });
}

// The order matters: the server goes first so that no call reaches Impl any more, then the worker
// is told to end and joined. Setting the flag under the mutex keeps the worker from missing the
// wake-up between its test and its sleep. The join waits for a running script.
PsSimulator::~PsSimulator()
{
    stop();
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->changed.notify_all();
    d->worker.join();
}

bool PsSimulator::start(int port)
{
    if (d->options.fault == Fault::notListening)
        return false;
    // A simulator ended with its callers' channels can otherwise be the callback queue's last
    // user, in the test's process as in the program's (see grpc_callback_hold.h).
    GrpcCallbackHold::take();
    grpc::ServerBuilder builder;
    // Without this, gRPC may let two servers share a port where the system allows it, and a port
    // already in use would not show as a failure.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    // Scripts are small, but a test may send a large one.
    builder.SetMaxReceiveMessageSize(64 * 1024 * 1024);
    // Port 0 lets the system choose. The port actually bound is written to d->port, which stays 0
    // when binding fails.
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &d->port);
    builder.RegisterService(d.get());
    d->server = builder.BuildAndStart();
    if (!d->server || d->port == 0) {
        d->server.reset();
        d->port = 0;
        return false;
    }
    if (!d->options.recordDir.isEmpty()) {
        QDir().mkpath(d->options.recordDir);
        // The worker already runs and may be changing the documents, so the first pictures need
        // the lock as well.
        std::lock_guard lock(d->stateMutex);
        d->writeDocumentPictures();
    }
    return true;
}

// Ends the server only: the worker goes on, and scripts already queued still run. A second call
// does nothing, which lets the destructor call it after an explicit stop.
void PsSimulator::stop()
{
    if (d->server) {
        // gRPC's shutdown waits for every call it has taken to be answered.
        d->answerHeld(false);
        // The deadline is now, so calls still open are cancelled instead of being waited out.
        d->server->Shutdown(std::chrono::system_clock::now());
        d->server->Wait();
        d->server.reset();
    }
}

// 0 until start() has succeeded. The number is kept after stop().
int PsSimulator::port() const
{
    return d->port;
}

// The scripts received over gRPC in order of arrival, held ones included; refused calls and
// runScript() leave no trace here.
QStringList PsSimulator::scripts() const
{
    std::lock_guard lock(d->mutex);
    return d->scripts;
}

// Queues the held scripts in the order they came and ends the holding for good.
void PsSimulator::release()
{
    d->answerHeld(true);
}

int PsSimulator::heldCalls() const
{
    std::lock_guard lock(d->mutex);
    return int(d->held.size());
}

// Goes straight to the queue, past the hold-call fault, scripts() and the record folder's numbered
// files; the run itself is reported in runs() like any other.
void PsSimulator::runScript(const QString &script)
{
    d->enqueue(script);
}

// False when the time runs out first. Held calls do not count as work, as their scripts are not
// queued until release().
bool PsSimulator::waitIdle(int timeoutMs) const
{
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return d->queue.empty() && !d->running; });
}

// execute() keeps this lock for the whole script, so the call waits for a running one to end and
// never returns a half-changed state.
SimPhotoshop PsSimulator::snapshot() const
{
    std::lock_guard lock(d->stateMutex);
    return d->photoshop;
}

QList<PsSimulator::Run> PsSimulator::runs() const
{
    std::lock_guard lock(d->mutex);
    return d->runs;
}
