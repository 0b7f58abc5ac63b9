/*
 * Creates folders and reads and writes whole text files. writeFile() sends any text, JSON or not,
 * through JsonFile's atomic write, and readFromFileAsJson() parses what readFromFileAsString()
 * returns. A file that cannot be written or opened is logged and reported as false or empty text,
 * while text that is not a JSON object throws JsonDecodeError.
 */
#include "core/string_extensions.h"

#include "core/app_paths.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/json_reader.h"
#include "core/log_x.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace StringExtensions {

QString getNativePath(const QString &name)
{
    const QString path = AppPaths::applicationSupportDir() + QLatin1Char('/') + name;
    AppPaths::ensureDir(path);
    return path;
}

QString newDir(const QString &path)
{
    if (!QFileInfo::exists(path))
        AppPaths::ensureDir(path);
    return path;
}

bool exist(const QString &path)
{
    return QFileInfo::exists(path);
}

bool writeFile(const QString &path, const QString &text)
{
    const QString parent = QFileInfo(path).absolutePath();
    // With path /a/b/c.txt and /a missing, mkdir() cannot make /a/b, so the call ends here before
    // any file is written.
    if (!QFileInfo::exists(parent) && !QDir().mkdir(parent)) {
        LogX::e(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = cannot create folder ") + parent);
        return false;
    }
    QString error;
    if (!JsonFile::writeAtomic(path, text.toUtf8(), &error)) {
        LogX::e(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = ") + error);
        return false;
    }
    return QFileInfo::exists(path);
}

QString readFromFileAsString(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        LogX::e(QStringLiteral("ReadFromFileAsString 操作失败：") + path + QStringLiteral(" | e = ")
                + file.errorString());
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

Json readFromFileAsJson(const QString &path)
{
    const QString text = readFromFileAsString(path);
    // Text of nothing but whitespace counts as empty, and so does a file that could not be opened,
    // since it also arrives here as empty text.
    if (text.trimmed().isEmpty())
        return Json::object();
    const JsonReader::Reading reading = JsonReader::readText(text.toUtf8());
    const Json &value = reading.value;
    if (value.is_discarded())
        throw JsonDecodeError(reading.error.toStdString());
    if (!value.is_object())
        throw JsonDecodeError("the file does not hold a JSON object");
    return value;
}

QString getUrlFileName(const QString &url)
{
    // The query is cut first because it may hold slashes: a/b.png?p=x/y becomes a/b.png and then
    // b.png, while the last slash of the full text would give y. An address that ends in a slash
    // gives an empty name.
    QString rest = url;
    const qsizetype query = rest.lastIndexOf(QLatin1Char('?'));
    if (query >= 0)
        rest.truncate(query);
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? rest.mid(slash + 1) : rest;
}

} // namespace StringExtensions
