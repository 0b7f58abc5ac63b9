#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// ExtendScript's preprocessor: `#include "file"` (and `//@include`) pastes the file in place,
// `#includepath "a;b"` adds folders to look in, and the other directives (#target, #targetengine,
// #script, #strict, #engine) are dropped. A name starting with "/" is taken as it is; any other is
// tried as given (from the including file's folder, or the current folder for a script that came
// without a file), then in each #includepath folder, then in each JSINCLUDE folder. An include
// that cannot be found becomes a stop at that line: the script runs up to it and ends there,
// where no try/catch of the script sees it.
class JsxPreprocessor {
public:
    struct Missing {
        QString name;
        int line = 0;  // in the text handed to the engine
    };
    struct Source {
        int firstLine = 0;  // in the text handed to the engine
        QString file;       // empty: the script itself
        int fileLine = 0;
    };
    struct Result {
        QString text;
        QStringList included;
        std::vector<Missing> missing;
        std::vector<Source> sources;
        // "file:line" of a line of `text`.
        QString where(int line) const;
    };

    // `stopCall` is the statement that replaces a missing include, with %1 for its index.
    static Result process(const QString &script, const QStringList &jsIncludePath, const QString &stopCall);
};
