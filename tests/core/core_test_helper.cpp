// Runs store operations in a process of its own, so tests can have two processes write one file
// or kill a process in the middle of a save.
#include "core/data_operation.h"
#include "core/sp.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

class BigStore : public IDataOperation {
public:
    using IDataOperation::IDataOperation;
    int generation = 0;

protected:
    void init() override { generation = 0; }
    void parseJson(const Json &object) override { generation = object.value("generation", 0); }
    Json toJson() const override
    {
        Json out = Json::object();
        out["generation"] = generation;
        Json list = Json::array();
        for (int i = 0; i < 20000; ++i)
            list.push_back({{"id", i}, {"prompt", "a long prompt text that makes the file big enough"}});
        out["list"] = std::move(list);
        out["end"] = generation;
        return out;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "sp-set") {
        SP::init();
        const int count = args[3].toInt();
        for (int i = 0; i < count; ++i)
            SP::set(args[2] + QString::number(i), QString::number(i));
        return 0;
    }
    if (args.size() >= 3 && args[1] == "store-loop") {
        BigStore store(args[2]);
        for (;;) {
            ++store.generation;
            store.saveToFile();
            std::printf("saved %d\n", store.generation);
            std::fflush(stdout);
        }
    }
    std::fprintf(stderr, "usage: core_test_helper sp-set <prefix> <count> | store-loop <path>\n");
    return 2;
}
