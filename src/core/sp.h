#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <type_traits>

// Thrown by every preferences call made before SP::init().
class SpNotInitError : public std::logic_error {
public:
    SpNotInitError();
};

// Thrown when get() is asked for a type the store cannot give.
class SpTypeError : public std::invalid_argument {
public:
    explicit SpTypeError(const QString &key);
};

// Thrown when a stored text does not parse as the number asked for.
class SpFormatError : public std::invalid_argument {
public:
    SpFormatError(const QString &text, const char *type);
};

// The preferences store: text values under text keys, one JSON object file shared by all windows
// of the user. Each window reads the file once at init() and answers get() from that copy; a write
// changes one key in the file by read-modify-write under the file's lock, so windows writing
// different keys never drop each other's. A damaged file is moved aside and the store starts
// empty.
class SP {
public:
    static constexpr const char *serviceName = "SP";

    // Opens the store for this process; only the first call reads the file.
    static void init();
    static bool isOpen();

    // The value of `key` as T (bool, QString, double, int or qint64), or `defaultValue` when absent.
    template<typename T>
    static T get(const QString &key, T defaultValue)
    {
        const std::optional<QString> stored = raw(key);
        if (!stored)
            return defaultValue;
        if constexpr (std::is_same_v<T, bool>)
            return toBool(*stored);
        else if constexpr (std::is_same_v<T, QString>)
            return *stored;
        else if constexpr (std::is_same_v<T, double>)
            return toDouble(*stored);
        else if constexpr (std::is_same_v<T, int>)
            return toInt(*stored);
        else if constexpr (std::is_same_v<T, qint64>)
            return toInt64(*stored);
        else
            throw SpTypeError(key);
    }
    static QString getString(const QString &key, const QString &defaultValue = {})
    {
        return get<QString>(key, defaultValue);
    }

    // Store the value's text form ("true"/"false", decimal numbers, the text itself). True once the
    // file was written; false (and logged) when it could not be, and the window's copy then keeps
    // what it had, as the file does.
    static bool set(const QString &key, const QString &value);
    static bool set(const QString &key, const char *value) { return set(key, QString::fromUtf8(value)); }
    static bool set(const QString &key, bool value);
    static bool set(const QString &key, int value);
    static bool set(const QString &key, qint64 value);
    static bool set(const QString &key, double value);
    static bool remove(const QString &key);
    static bool removeAll();

    // Forgets the opened store so a test can open it again as a new window would.
    static void closeForTests();

private:
    static std::optional<QString> raw(const QString &key);
    static bool toBool(const QString &text);
    static double toDouble(const QString &text);
    static int toInt(const QString &text);
    static qint64 toInt64(const QString &text);
};
