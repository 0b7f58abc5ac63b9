#pragma once

#include <QString>

#include <functional>

// The text of a language key in the current language. The records name their labels by key; the
// language tables live with the user interface, which hands its lookup in where a label is shown.
using LangLookup = std::function<QString(const QString &key)>;
