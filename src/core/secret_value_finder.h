// SecretValueFinder: where the values of keys and XML elements that name a secret stand in a text.

#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// Finds the values of keys naming a token, password or secret (in JSON, query strings, form bodies
// and "key: value" lines, also when the value is an object or a list or the JSON is a text inside
// JSON), the value member of an object whose key member names a secret ({"k":"token","v":...}) and
// the content of XML elements so named. No backtracking pattern: each character of the text is
// read a bounded number of times.
class SecretValueFinder {
public:
    // A stretch of a text to hide, and what shows in its place.
    struct Stretch {
        qsizetype from;
        qsizetype to;
        QString mask;
    };

    // The stretches of `text` to hide, in order and without overlaps.
    static std::vector<Stretch> find(QStringView text);
    // Stretches found by several finders, in order and without overlaps: a stretch inside one
    // already hidden goes, one reaching past it widens it.
    static void sortAndMerge(std::vector<Stretch> &stretches);
};
