/*
 * Keeps the preferences as strings in one process-wide object and carries each change to a JSON
 * file. init() must run first: it loads the file into that object, and until then raw() and
 * writeChange() throw SpNotInitError. A read takes its text from raw() and passes it through a
 * converter, without touching the disk. Each set() overload turns its value into text and ends,
 * like remove() and removeAll(), in writeChange(), which updates the file before the copy in
 * memory.
 */
#include "core/sp.h"

#include "core/app_paths.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/log_x.h"
#include "core/number_text.h"
#include "core/store_lock.h"

#include <functional>
#include <limits>
#include <optional>

namespace {

struct Store {
    bool open = false;
    QString path;
    Json values = Json::object();
};

Store &store()
{
    static Store s;
    return s;
}

void ensureOpen()
{
    if (!store().open)
        throw SpNotInitError();
}

// The window's copy changes only with the file: a write that could not be made leaves both as
// they were, and the caller's false is all that is left of it.
bool writeChange(const QString &what, const std::function<void(Json &)> &change)
{
    ensureOpen();
    if (!JsonFile::update(store().path, change)) {
        LogX::e(QStringLiteral("偏好设置未保存：") + what);
        return false;
    }
    // The same callback was already handed to update() for the file's object, so it must do the
    // same thing on each run and must not move its captured values away.
    change(store().values);
    return true;
}

} // namespace

SpNotInitError::SpNotInitError()
    : std::logic_error("not init, please call await init")
{
}

SpTypeError::SpTypeError(const QString &key)
    : std::invalid_argument((QStringLiteral("调用  of<SP>().get(\"") + key
                             + QStringLiteral("\")  方法请传入泛型T")).toStdString())
{
}

SpFormatError::SpFormatError(const QString &text, const char *type)
    : std::invalid_argument(("FormatException: invalid " + std::string(type) + ": \"" + text.toStdString() + "\""))
{
}

void SP::init()
{
    Store &s = store();
    if (s.open)
        return;
    s.path = AppPaths::preferencesFile();
    // Every write replaces the file whole, so a read needs no lock: taking one (a lock file made
    // and synced to disk) held back every window's start. Only moving a damaged file aside does,
    // and the file is read again under it, since another window may have just replaced it.
    const auto damaged = [](const JsonFile::ReadResult &read) {
        return read.status == JsonFile::ReadStatus::Damaged
            || (read.status == JsonFile::ReadStatus::Ok && !read.value.is_object());
    };
    JsonFile::ReadResult result = JsonFile::read(s.path);
    StoreLock lock(s.path);
    if (damaged(result)) {
        lock.lock();
        result = JsonFile::read(s.path);
    }
    s.values = Json::object();
    if (result.status == JsonFile::ReadStatus::Ok && result.value.is_object()) {
        for (auto it = result.value.begin(); it != result.value.end(); ++it) {
            // Only strings reach the copy: a number or null in the file reads as absent, and get()
            // answers with its default. The entry itself stays in the file.
            if (it.value().is_string())
                s.values[it.key()] = it.value();
        }
    } else if (damaged(result)) {
        LogX::e(QStringLiteral("偏好设置文件已损坏，已移开并重新开始：") + s.path);
        JsonFile::moveAside(s.path);
    }
    // Set last, so an exception on the way here leaves the store closed and a later init() starts
    // over.
    s.open = true;
}

bool SP::isOpen()
{
    return store().open;
}

std::optional<QString> SP::raw(const QString &key)
{
    ensureOpen();
    const Json &values = store().values;
    auto it = values.find(key.toStdString());
    if (it == values.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Case does not matter, so "TRUE" is true. Other text, even "1", is false, where the number
// converters would throw on text they cannot parse.
bool SP::toBool(const QString &text)
{
    return text.toLower() == QLatin1String("true");
}

double SP::toDouble(const QString &text)
{
    bool ok = false;
    const double value = NumberText::parseDouble(text, &ok);
    if (!ok)
        throw SpFormatError(text, "double");
    return value;
}

qint64 SP::toInt64(const QString &text)
{
    bool ok = false;
    const qint64 value = NumberText::parseInt(text, &ok);
    if (!ok)
        throw SpFormatError(text, "int");
    return value;
}

// A stored number can fit qint64 but not int: 3000000000 is above 2147483647, so it throws
// SpFormatError instead of being changed by the cast.
int SP::toInt(const QString &text)
{
    const qint64 value = toInt64(text);
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        throw SpFormatError(text, "int");
    return static_cast<int>(value);
}

bool SP::set(const QString &key, const QString &value)
{
    const std::string k = key.toStdString();
    const std::string v = value.toStdString();
    return writeChange(key, [&](Json &object) { object[k] = v; });
}

bool SP::set(const QString &key, bool value)
{
    return set(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool SP::set(const QString &key, int value)
{
    return set(key, QString::number(value));
}

bool SP::set(const QString &key, qint64 value)
{
    return set(key, QString::number(value));
}

bool SP::set(const QString &key, double value)
{
    return set(key, NumberText::shortestDouble(value));
}

bool SP::remove(const QString &key)
{
    const std::string k = key.toStdString();
    return writeChange(key, [&](Json &object) { object.erase(k); });
}

// Replaces the whole object, so entries that init() left out of the copy for not being strings go
// as well. The "all keys" text serves only the log line of a failed write.
bool SP::removeAll()
{
    return writeChange(QStringLiteral("all keys"), [](Json &object) { object = Json::object(); });
}

// Drops the flag, the path and the copy together. The file stays, and reads and writes throw until
// init() runs again.
void SP::closeForTests()
{
    store() = Store{};
}
