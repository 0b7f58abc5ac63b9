#pragma once

#include "script_error.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class JsObject;
class QJSEngine;
class SimDocument;
class SimPhotoshop;

// What the simulated scripting objects share within one script run: the engine, the Photoshop
// state, the strict view that lets a script reach only the members a class declares (any other
// member throws, as ExtendScript's DOM does), one script object per model object (so `===`
// holds), errors, constants and lengths in the ruler unit the script set.
class ScriptBridge {
public:
    ScriptBridge(QJSEngine &engine, SimPhotoshop &photoshop);
    ~ScriptBridge();

    QJSEngine &engine() { return m_engine; }
    SimPhotoshop &photoshop() { return m_photoshop; }

    // Runs the prelude: the strict view, the global constructors built on `natives`, the global
    // functions of `application`, the constants. Then prune() hides what ExtendScript lacks.
    void install(JsObject *natives, JsObject *application);
    void setGlobal(const QString &name, const QJSValue &value);
    // Removes every global and every member of the built-in classes that ES3 (and so ExtendScript)
    // lacks; keeps the globals set through setGlobal().
    void prune();

    // The script's strict view of `object`, which the bridge now owns.
    QJSValue wrap(JsObject *object);
    // The one script object for `key` (a model object), made by `make` on first use.
    QJSValue cached(const QString &key, const std::function<JsObject *()> &make);
    // The object behind a strict view; null for anything else.
    JsObject *unwrap(const QJSValue &value) const;
    template<typename T>
    T *as(const QJSValue &value) const
    {
        return qobject_cast<T *>(unwrap(value));
    }

    // Runs `body`; a ScriptError it throws becomes a script exception with its message and number.
    QJSValue guarded(const std::function<QJSValue()> &body);
    [[noreturn]] static void fail(const QString &message, int number = ScriptError::general);
    // Photoshop's general error with what went wrong after it.
    [[noreturn]] static void general(const QString &detail);
    [[noreturn]] static void notSimulated(const QString &what);

    // A scripting constant, e.g. constant("Units", 1).
    QJSValue constant(const QString &type, int number);
    // The number of `value` when it is a constant of `type`; nothing otherwise.
    std::optional<int> constantNumber(const QJSValue &value, const QString &type) const;
    // The number of an argument that must be a constant of `type`; `fallback` when undefined.
    int requireConstant(const QJSValue &value, const QString &type, int fallback, const QString &what) const;

    // A length argument in pixels of `document`: a UnitValue in its own unit, a number in the
    // current ruler unit.
    double pixels(const QJSValue &length, const SimDocument &document, bool horizontal) const;
    // A length of `document` as the DOM returns it: a UnitValue in the current ruler unit.
    QJSValue length(double pixels, const SimDocument &document, bool horizontal);

    QJSValue array(const QList<QJSValue> &items);
    // The items of a script array; nothing when `value` is not one.
    std::optional<QList<QJSValue>> items(const QJSValue &value) const;

    // The document `id` if it is open and in front, else the failure Photoshop gives for a call
    // on a document that is not the active one.
    std::shared_ptr<SimDocument> front(int id, const QString &call) const;
    std::shared_ptr<SimDocument> open(int id) const;

private:
    QJSValue infoOf(const QMetaObject *meta);

    QJSEngine &m_engine;
    SimPhotoshop &m_photoshop;
    std::unique_ptr<QObject> m_owner;
    QJSValue m_strict;
    QJSValue m_unwrap;
    QJSValue m_prune;
    QStringList m_globals;
    QHash<const QMetaObject *, QJSValue> m_infos;
    QHash<QString, QJSValue> m_cache;
};
