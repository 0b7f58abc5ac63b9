#pragma once

#include "js_object.h"

#include <QHash>
#include <QJSValue>
#include <QList>
#include <QVariant>

// Photoshop's ActionDescriptor: keys with typed values. Each getter reads one type; reading a
// key of another type fails, so a script must use the getter of the type Photoshop stores
// (the view's zoom is a plain double, not a unit double).
class JsActionDescriptor : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue count READ count)

public:
    // DescValueType's numbers.
    enum class Type { integer = 1, real = 2, unitReal = 3, string = 4, boolean = 5 };

    explicit JsActionDescriptor(ScriptBridge &bridge);

    void put(int key, Type type, const QVariant &value, int unit = 0);

    QJSValue count() const { return int(m_order.size()); }

    Q_INVOKABLE QJSValue hasKey(const QJSValue &key);
    Q_INVOKABLE QJSValue getType(const QJSValue &key);
    Q_INVOKABLE QJSValue getKey(const QJSValue &index);
    Q_INVOKABLE QJSValue getDouble(const QJSValue &key);
    Q_INVOKABLE QJSValue getUnitDoubleValue(const QJSValue &key);
    Q_INVOKABLE QJSValue getUnitDoubleType(const QJSValue &key);
    Q_INVOKABLE QJSValue getInteger(const QJSValue &key);
    Q_INVOKABLE QJSValue getString(const QJSValue &key);
    Q_INVOKABLE QJSValue getBoolean(const QJSValue &key);
    Q_INVOKABLE QJSValue putDouble(const QJSValue &key, const QJSValue &value);
    Q_INVOKABLE QJSValue putUnitDouble(const QJSValue &key, const QJSValue &unitId, const QJSValue &value);
    Q_INVOKABLE QJSValue putInteger(const QJSValue &key, const QJSValue &value);
    Q_INVOKABLE QJSValue putString(const QJSValue &key, const QJSValue &value);
    Q_INVOKABLE QJSValue putBoolean(const QJSValue &key, const QJSValue &value);

private:
    struct Entry {
        Type type;
        QVariant value;
        int unit = 0;
    };
    const Entry &entry(const QJSValue &key, Type wanted) const;

    QHash<int, Entry> m_entries;
    QList<int> m_order;
};
