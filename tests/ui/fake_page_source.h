#pragma once

#include "ui/lists/page_load_failure.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <deque>
#include <map>
#include <string>
#include <variant>

struct FakePage {
    QStringList list;
};

// What the fake source answers for one request: a page of items, a failure the list shows as a
// state page, or another failure; after `delayMs` on the virtual clock.
struct Answer {
    std::variant<QStringList, PageLoadFailure::Kind, std::string> outcome;
    int delayMs = 100;
};

// Pages scripted per page number, in request order; records every page asked for. Shared with the
// view, so a load still running when the view goes keeps its source.
class FakePageSource {
public:
    void script(int page, Answer answer) { m_answers[page].push_back(std::move(answer)); }

    QCoro::Task<FakePage> load(int page);

    QList<int> asked;

private:
    std::map<int, std::deque<Answer>> m_answers;
};

