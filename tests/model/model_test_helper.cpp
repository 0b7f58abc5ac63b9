// Plays one window's part on the shared prompt history in a process of its own, so tests can have
// two windows change the file at the same time.
#include "model/prompt_manager.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

HistoryListItem entry(const QString &time)
{
    HistoryListItem item;
    item.time = time;
    PromptWordListItem word;
    word.id = 1;
    word.key = time;
    item.promptArr = {word};
    return item;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || (args[1] != "add" && args[1] != "edit")) {
        std::fprintf(stderr, "usage: model_test_helper add|edit <prefix> <count>\n");
        return 2;
    }
    const QString prefix = args[2];
    const int count = args[3].toInt();
    PromptManager &history = PromptManager::instance();
    bool ok = true;
    // The pauses leave the lock free between steps, so the two processes take turns step by step
    // instead of one running ahead while the other backs off from the lock.
    if (args[1] == "add") {
        // The main window: adds an entry after each generation.
        for (int i = 0; i < count; ++i) {
            ok = history.addHistory(entry(prefix + QString::number(i))) && ok;
            QThread::msleep(10);
        }
    } else {
        // The prompt words window: loads its page once, then keeps editing the seeded entries
        // and once in a while adds a prompt of its own.
        history.getPageList(0);
        for (int i = 0; i < count; ++i) {
            const QString seed = QString::number(i % 10);
            ok = history.modifyName(QStringLiteral("seed") + seed, QStringLiteral("renamed") + seed) && ok;
            QThread::msleep(10);
            PromptWordListItem edited;
            edited.key = QStringLiteral("edited") + seed;
            ok = history.changeHistoryItemPrompt(QStringLiteral("seed") + seed, {edited}, false) && ok;
            QThread::msleep(10);
            if (i % 10 == 0)
                ok = history.addHistory(entry(prefix + QString::number(i / 10))) && ok;
        }
    }
    return ok ? 0 : 1;
}
