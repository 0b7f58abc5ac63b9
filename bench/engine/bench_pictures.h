#pragma once

#include <QString>

class QTemporaryDir;

// The pictures the engine benchmarks send and receive, made once per run.
namespace BenchPictures {

// The run's own folder, removed when the program ends.
const QTemporaryDir &folder();

// A noisy gradient PNG of `side` px named after `name`, written on first use: a generated
// picture's PNG cannot shrink, so its size is that of a real one.
QString noisyPng(int side, const QString &name);

} // namespace BenchPictures
