#pragma once

#include "ai_machine_double.h"
#include "engine/engine_file_gate.h"
#include "engine/private_engine.h"
#include "engine/server_engine.h"
#include "net/net_fixture.h"
#include "private_task_double.h"

#include <QColor>
#include <QImage>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class AssetsCloudStorage;

// The cloud and private engines of a logged-in window against the loopback backend, a generation
// machine the backend assigns and a group's task server, with the generation's pictures in an
// export folder of the data folder. Every request is real and read back off the wire; the doubles'
// clocks move with their polls, so no test waits.
class TaskEngineFixture : public NetFixture {
protected:
    void SetUp() override;

    // Runs an engine call to its end.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return drive(std::move(task));
    }

    // An operation as a task server receives it: its task type, and the picture of the export
    // folder each picture slot of its descriptor holds.
    struct OperationCase {
        AIOperateKey op;
        const char *type;
        std::vector<std::pair<std::string, QString>> filled;
    };
    // Every operation the engine runs.
    static std::vector<OperationCase> operationCases(AIEngineKind engine);

    // Every key the panels give, with the pictures of the export folder.
    Json requestMap() const;
    // The base64 of the named picture of the export folder ("img", "mask", "img1", "img1_mask").
    std::string pictureOf(const QString &name) const;
    QString exportPath(const QString &name) const { return folder + "/" + name; }

    // Submits `operation` to the cloud and polls the backend until a machine is assigned; the
    // submission's result with the machine's address, token and the task id in its body.
    AITaskResult cloudTaskWithMachine(AIOperateKey operation);

    QString folder;
    QString usrPath;
    std::shared_ptr<AssetsCloudStorage> storage;
    std::shared_ptr<EngineFileGate> gate;
    AiMachineDouble *machine = nullptr;
    PrivateTaskDouble *group = nullptr;
    QString privateHost;
    QStringList toasts;
    std::shared_ptr<ServerEngine> cloud;
    std::shared_ptr<PrivateEngine> privateEngine;
};
