/*
 * Checks the gate's rule twice against one table of sixteen rows, one for each combination of four
 * yes/no facts. The first test passes a row's facts straight to the rule and compares the dialog
 * for each action. The second wraps the same facts in coroutine probes that log their names when
 * run, so it can check both the dialog and which probes were asked, in what order.
 */
#include "photoshop/ps_gate.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using D = PsGateDialog;
using A = PsGateAction;

struct GateRow {
    bool configured;
    bool answers;
    bool filePresent;
    // Changes the outcome only when the file is present and Photoshop does not answer: it then
    // turns psOpen into psRestart.
    bool running;
    D generation;
    D withoutPhotoshop;
    // Does not depend on configured: rows that differ only in that flag hold the same dialog here.
    D insert;
};

// Every combination of the four facts, and what each action makes of it.
const GateRow rows[] = {
    {false, false, false, false, D::noPs, D::noPs, D::pixvaneDownload},
    {false, false, false, true, D::noPs, D::noPs, D::pixvaneDownload},
    {false, false, true, false, D::noPs, D::noPs, D::psOpen},
    {false, false, true, true, D::noPs, D::noPs, D::psRestart},
    {false, true, false, false, D::noPs, D::noPs, D::none},
    {false, true, false, true, D::noPs, D::noPs, D::none},
    {false, true, true, false, D::noPs, D::noPs, D::none},
    {false, true, true, true, D::noPs, D::noPs, D::none},
    {true, false, false, false, D::pixvaneDownload, D::none, D::pixvaneDownload},
    {true, false, false, true, D::pixvaneDownload, D::none, D::pixvaneDownload},
    {true, false, true, false, D::psOpen, D::none, D::psOpen},
    {true, false, true, true, D::psRestart, D::none, D::psRestart},
    {true, true, false, false, D::none, D::none, D::none},
    {true, true, false, true, D::none, D::none, D::none},
    {true, true, true, false, D::none, D::none, D::none},
    {true, true, true, true, D::none, D::none, D::none},
};

QString describe(const GateRow &row)
{
    return QStringLiteral("configured=%1 answers=%2 file=%3 running=%4")
        .arg(row.configured)
        .arg(row.answers)
        .arg(row.filePresent)
        .arg(row.running);
}

TEST(PsGateTest, decideOverAllFourFacts_picksTheDialogOfEachAction)
{
    for (const GateRow &row : rows) {
        SCOPED_TRACE(describe(row).toStdString());
        // Filled by position with four bools, so two swapped values would still compile; the order
        // must match the fields of PsGateFacts.
        const PsGateFacts facts{row.configured, row.answers, row.filePresent, row.running};
        EXPECT_EQ(PsGate::decide(A::generation, facts), row.generation);
        EXPECT_EQ(PsGate::decide(A::generationWithoutPhotoshop, facts), row.withoutPhotoshop);
        EXPECT_EQ(PsGate::decide(A::insert, facts), row.insert);
    }
}

// The probes are slow (a script round trip, a process listing): the gate asks only those the
// answer still depends on, and agrees with the rule.
TEST(PsGateTest, checkAsksOnlyTheProbesTheAnswerDependsOn)
{
    for (const GateRow &row : rows) {
        for (const A action : {A::generation, A::generationWithoutPhotoshop, A::insert}) {
            SCOPED_TRACE((describe(row) + QStringLiteral(" action=%1").arg(int(action))).toStdString());
            QStringList asked;
            const auto probe = [&asked](const char *name, bool value) {
                // The name is logged when the coroutine body runs, not when the probe is built.
                // The captures live in the closure, not in the coroutine frame, so the closure has
                // to outlast the task.
                return [&asked, name, value]() -> QCoro::Task<bool> {
                    asked << QString::fromLatin1(name);
                    co_return value;
                };
            };
            const PsGate gate({probe("configured", row.configured), probe("answers", row.answers),
                               probe("file", row.filePresent), probe("running", row.running)});
            const D answer = TestSupport::runTask(gate.check(action));
            const D expected = action == A::generation                   ? row.generation
                               : action == A::generationWithoutPhotoshop ? row.withoutPhotoshop
                                                                         : row.insert;
            EXPECT_EQ(answer, expected);

            QStringList needed;
            if (action != A::insert)
                needed << QStringLiteral("configured");
            // With {true, false, true, false}, generation needs all four probes, insert the last
            // three, and generationWithoutPhotoshop only configured.
            const bool goesOn = action == A::insert || row.configured;
            if (goesOn && action != A::generationWithoutPhotoshop) {
                needed << QStringLiteral("answers");
                if (!row.answers) {
                    needed << QStringLiteral("file");
                    if (row.filePresent)
                        needed << QStringLiteral("running");
                }
            }
            // Compares whole lists, so a probe asked twice or out of order fails as well as a
            // needless one.
            EXPECT_EQ(asked, needed);
        }
    }
}

} // namespace
