#pragma once

#include <QString>
#include <QStringList>

class SimPhotoshop;

// Runs one script as Photoshop's ExtendScript engine would: preprocessed (includes resolved),
// in an ES3 world (the ES5+ built-ins removed; the syntax itself is checked by the suite's
// acorn check), against the simulated scripting objects of `photoshop`. Each run gets a new
// engine; the Photoshop state is what carries over.
class ExtendScriptHost {
public:
    struct Outcome {
        bool completed = false;
        QString error;          // the uncaught error, with "file:line"
        QStringList included;   // the files #include pasted in
    };

    explicit ExtendScriptHost(SimPhotoshop &photoshop);

    Outcome run(const QString &script, int timeLimitMs = 120000);

private:
    SimPhotoshop &m_photoshop;
};
