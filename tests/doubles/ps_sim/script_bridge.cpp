/*
 * Lets scripts in a QJSEngine use C++ objects through strict proxies that throw on any member the
 * object's class does not declare. The order is install, then any setGlobal calls, then prune,
 * which strips the engine down to the ES3 members and the registered globals. On the way out, wrap
 * describes an object's class with infoOf and builds its proxy; on the way in, unwrap gets the C++
 * object back through a private symbol. Native code reports errors by throwing ScriptError through
 * fail, and guarded turns that into a script exception at the boundary. Wrapped objects belong to
 * one owner object and live as long as the bridge.
 */
#include "script_bridge.h"

#include "js_enum_value.h"
#include "js_object.h"
#include "js_unit_value.h"
#include "script_enums.h"
#include "sim_document.h"
#include "sim_photoshop.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QMetaProperty>

namespace {

// The script side of the bridge. It captures every built-in it uses before prune() removes the
// ES5+ ones, so scripts cannot reach them and the strict view keeps working.
const char *prelude = R"JS(
(function (natives, app, global) {
    var ProxyClass = Proxy, secret = Symbol("pixvane.target"), ErrorClass = Error;
    var hasOwn = Object.prototype.hasOwnProperty, names = Object.getOwnPropertyNames;
    var indexPattern = /^(0|[1-9][0-9]*)$/;

    function memberError(type, key, what) {
        var error = new ErrorClass(type + "." + String(key) + " " + what);
        error.number = 21;
        return error;
    }

    function method(target, key, arity, variadic) {
        return function () {
            var args = [], i;
            if (variadic) {
                for (i = 0; i < arguments.length; i++) args.push(arguments[i]);
                return target[key](args);
            }
            for (i = 0; i < arity; i++) args.push(arguments[i]);
            return target[key].apply(target, args);
        };
    }

    function strict(target, info) {
        var view;
        var handler = {
            get: function (t, key) {
                if (key === secret) return t;
                if (typeof key === "symbol") return undefined;
                if (info.indexed && indexPattern.test(key)) return t.itemAt(+key);
                if (hasOwn.call(info.props, key)) return t[key];
                if (hasOwn.call(info.methods, key)) return method(t, key, info.methods[key], hasOwn.call(info.variadic, key));
                if (key === "toString") return function () { return "[" + info.type + "]"; };
                if (key === "valueOf") return function () { return view; };
                throw memberError(info.type, key, "does not exist in Photoshop's scripting interface");
            },
            set: function (t, key, value) {
                if (typeof key !== "symbol" && hasOwn.call(info.props, key)) {
                    if (!info.props[key]) throw memberError(info.type, key, "is read-only");
                    t[key] = value;
                    return true;
                }
                throw memberError(info.type, key, "does not exist in Photoshop's scripting interface");
            },
            has: function (t, key) {
                return typeof key !== "symbol" && (hasOwn.call(info.props, key) || hasOwn.call(info.methods, key));
            },
            deleteProperty: function (t, key) {
                throw memberError(info.type, key, "cannot be deleted");
            },
            defineProperty: function (t, key) {
                throw memberError(info.type, key, "cannot be defined");
            }
        };
        view = new ProxyClass(target, handler);
        return view;
    }

    function unwrap(value) {
        return (value !== null && typeof value === "object") ? value[secret] : undefined;
    }

    function constructor(make) {
        var made = function () {
            return make(arguments, this instanceof made);
        };
        return made;
    }

    global.File = constructor(function (args, asNew) { return natives.newFile(args[0], asNew); });
    global.Folder = constructor(function (args) { return natives.newFolder(args[0]); });
    global.UnitValue = constructor(function (args) { return natives.newUnitValue(args[0], args[1]); });
    global.SolidColor = constructor(function () { return natives.newSolidColor(); });
    global.PNGSaveOptions = constructor(function () { return natives.newPngSaveOptions(); });
    global.JPEGSaveOptions = constructor(function () { return natives.newJpegSaveOptions(); });
    global.ActionReference = constructor(function () { return natives.newActionReference(); });
    global.ActionDescriptor = constructor(function () { return natives.newActionDescriptor(); });
    // Photoshop's global functions are the Application's methods of the same names.
    global.charIDToTypeID = function (id) { return app.charIDToTypeID(id); };
    global.stringIDToTypeID = function (id) { return app.stringIDToTypeID(id); };
    global.typeIDToStringID = function (id) { return app.typeIDToStringID(id); };
    global.typeIDToCharID = function (id) { return app.typeIDToCharID(id); };
    global.executeAction = function (event, descriptor, dialogs) { return app.executeAction(event, descriptor, dialogs); };
    global.executeActionGet = function (reference) { return app.executeActionGet(reference); };

    // ES3 as ExtendScript has it: these members stay, every other one goes.
    var es3 = {
        "": ["NaN", "Infinity", "undefined", "eval", "parseInt", "parseFloat", "isNaN", "isFinite", "decodeURI",
             "decodeURIComponent", "encodeURI", "encodeURIComponent", "escape", "unescape", "Object", "Function",
             "Array", "String", "Boolean", "Number", "Date", "RegExp", "Error", "EvalError", "RangeError",
             "ReferenceError", "SyntaxError", "TypeError", "URIError", "Math"],
        "Object": ["prototype", "length", "name"],
        "Object.prototype": ["constructor", "toString", "toLocaleString", "valueOf", "hasOwnProperty",
                             "isPrototypeOf", "propertyIsEnumerable"],
        "Function": ["prototype", "length", "name"],
        "Function.prototype": ["constructor", "apply", "call", "toString", "length", "name"],
        "Array": ["prototype", "length", "name"],
        "Array.prototype": ["constructor", "length", "concat", "join", "pop", "push", "reverse", "shift", "slice",
                            "sort", "splice", "unshift", "toString", "toLocaleString"],
        "String": ["prototype", "length", "name", "fromCharCode"],
        "String.prototype": ["constructor", "length", "charAt", "charCodeAt", "concat", "indexOf", "lastIndexOf",
                             "localeCompare", "match", "replace", "search", "slice", "split", "substr", "substring",
                             "toLowerCase", "toLocaleLowerCase", "toUpperCase", "toLocaleUpperCase", "toString",
                             "valueOf"],
        "Number": ["prototype", "length", "name", "MAX_VALUE", "MIN_VALUE", "NaN", "NEGATIVE_INFINITY",
                   "POSITIVE_INFINITY"],
        "Number.prototype": ["constructor", "toString", "toLocaleString", "valueOf", "toFixed", "toExponential",
                             "toPrecision"],
        "Boolean.prototype": ["constructor", "toString", "valueOf"],
        "Date": ["prototype", "length", "name", "parse", "UTC"],
        "Math": ["E", "LN10", "LN2", "LOG10E", "LOG2E", "PI", "SQRT1_2", "SQRT2", "abs", "acos", "asin", "atan",
                 "atan2", "ceil", "cos", "exp", "floor", "log", "max", "min", "pow", "random", "round", "sin", "sqrt",
                 "tan"]
    };
    var dateDrop = ["toISOString", "toJSON"];

    function prune(keepGlobals) {
        var path, list, target, parts, i, j, allowed, own;
        for (path in es3) {
            if (!hasOwn.call(es3, path)) continue;
            list = es3[path];
            if (path === "") {
                list = list.concat(keepGlobals);
                target = global;
            } else {
                parts = path.split(".");
                target = global[parts[0]];
                for (j = 1; j < parts.length; j++) target = target[parts[j]];
            }
            allowed = {};
            for (i = 0; i < list.length; i++) allowed[list[i]] = true;
            own = names(target);
            for (i = 0; i < own.length; i++) {
                if (!hasOwn.call(allowed, own[i])) delete target[own[i]];
            }
        }
        for (i = 0; i < dateDrop.length; i++) delete Date.prototype[dateDrop[i]];
    }

    return { strict: strict, unwrap: unwrap, prune: prune };
})
)JS";

} // namespace

// Only stores what it is given; the script side does not exist until install runs. The engine must
// outlive the bridge, because the destructor still lets go of values that live in it.
ScriptBridge::ScriptBridge(QJSEngine &engine, SimPhotoshop &photoshop)
    : m_engine(engine)
    , m_photoshop(photoshop)
    , m_owner(std::make_unique<QObject>())
{
}

ScriptBridge::~ScriptBridge()
{
    // The script objects go before the engine that points at them.
    m_cache.clear();
    // The cached views and class descriptions are engine values, so they are dropped before the
    // objects behind the views are deleted.
    m_infos.clear();
    // Deletes every object that wrap or install parented here, including those a script variable
    // still refers to, so no script may run after this point.
    m_owner.reset();
}

// Must run once before anything is wrapped, since wrap and unwrap call functions that are fetched
// here.
void ScriptBridge::install(JsObject *natives, JsObject *application)
{
    // A parent has to be set before newQObject: the engine takes ownership of an object without
    // one and may delete it during garbage collection.
    natives->setParent(m_owner.get());
    application->setParent(m_owner.get());
    // Evaluating the prelude only yields its outer function; the call on the next line runs it and
    // puts the constructors and global functions on the global object.
    const QJSValue setup = m_engine.evaluate(QString::fromUtf8(prelude), QStringLiteral("ps-sim prelude"));
    const QJSValue parts = setup.call({m_engine.newQObject(natives), m_engine.newQObject(application), m_engine.globalObject()});
    Q_ASSERT(!parts.isError());
    // These three functions are kept on the C++ side only and are not set on the global object, so
    // a script cannot call them by name.
    m_strict = parts.property(QStringLiteral("strict"));
    m_unwrap = parts.property(QStringLiteral("unwrap"));
    m_prune = parts.property(QStringLiteral("prune"));
    // The prelude sets these names on the global object itself, without setGlobal, so they have to
    // be listed by hand or prune would delete them. A constructor or function added to the prelude
    // needs its name here too.
    m_globals << QStringLiteral("File") << QStringLiteral("Folder") << QStringLiteral("UnitValue")
              << QStringLiteral("SolidColor") << QStringLiteral("PNGSaveOptions") << QStringLiteral("JPEGSaveOptions")
              << QStringLiteral("ActionReference") << QStringLiteral("ActionDescriptor")
              << QStringLiteral("charIDToTypeID") << QStringLiteral("stringIDToTypeID")
              << QStringLiteral("typeIDToStringID") << QStringLiteral("typeIDToCharID") << QStringLiteral("executeAction")
              << QStringLiteral("executeActionGet");

    // Each enumeration becomes a plain object behind a strict view, with an info object built by
    // hand because there is no Qt class to read it from.
    for (const ScriptEnums::Enumeration &enumeration : ScriptEnums::all()) {
        QJSValue container = m_engine.newObject();
        QJSValue info = m_engine.newObject();
        QJSValue props = m_engine.newObject();
        for (const auto &[name, number] : enumeration.values) {
            container.setProperty(QString::fromLatin1(name), constant(QString::fromLatin1(enumeration.type), number));
            // False marks the name as read-only, so a script that assigns to a constant gets an
            // error, as does one that reads a name the enumeration lacks.
            props.setProperty(QString::fromLatin1(name), false);
        }
        info.setProperty(QStringLiteral("type"), QString::fromLatin1(enumeration.type));
        info.setProperty(QStringLiteral("props"), props);
        // Empty, but needed: the proxy handler calls hasOwnProperty on methods, which would throw
        // a TypeError if the field were undefined.
        info.setProperty(QStringLiteral("methods"), m_engine.newObject());
        info.setProperty(QStringLiteral("variadic"), m_engine.newObject());
        info.setProperty(QStringLiteral("indexed"), false);
        setGlobal(QString::fromLatin1(enumeration.type), m_strict.call({container, info}));
    }
}

// Recording the name is what makes the value survive prune. Setting the same name again replaces
// the value and leaves one entry in the list.
void ScriptBridge::setGlobal(const QString &name, const QJSValue &value)
{
    m_engine.globalObject().setProperty(name, value);
    if (!m_globals.contains(name))
        m_globals << name;
}

// Call it after the globals are in place and before the script runs, as it deletes every global
// that is neither ES3 nor in m_globals. Proxies can still be made afterwards, because the prelude
// captured Proxy and the other built-ins it needs beforehand.
void ScriptBridge::prune()
{
    // Handed over as a real script array, because the prelude joins it to its own list with
    // concat, which spreads only arrays into single names.
    QJSValue keep = m_engine.newArray(uint(m_globals.size()));
    for (int i = 0; i < m_globals.size(); ++i)
        keep.setProperty(quint32(i), m_globals[i]);
    m_prune.call({keep});
}

// Reads from Qt's meta-object what a script may see of a class, so a Q_PROPERTY or Q_INVOKABLE
// added to a class shows up without a change here. The result is kept per class, as it is the same
// for all its objects.
QJSValue ScriptBridge::infoOf(const QMetaObject *meta)
{
    const auto found = m_infos.constFind(meta);
    if (found != m_infos.constEnd())
        return *found;
    QJSValue info = m_engine.newObject();
    QJSValue props = m_engine.newObject();
    QJSValue methods = m_engine.newObject();
    QJSValue variadic = m_engine.newObject();
    bool indexed = false;
    // Starting after QObject's own properties keeps objectName out of the script's sight;
    // properties of base classes between QObject and this one are included.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The value doubles as the write permission: the proxy throws "is read-only" where it is
        // false.
        props.setProperty(QString::fromLatin1(property.name()), property.isWritable());
    }
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        // Leaves out signals and slots, so a member meant for scripts has to be Q_INVOKABLE and
        // not a slot.
        if (m.methodType() != QMetaMethod::Method)
            continue;
        const QString name = QString::fromLatin1(m.name());
        // Backs the view[0] syntax and is not listed as a method, so a script that calls itemAt by
        // name gets the "does not exist" error.
        if (name == QLatin1String("itemAt")) {
            indexed = true;
            continue;
        }
        // Default arguments and overloads make Qt list one name several times. The largest count
        // wins: entries with 2 and 1 parameters give 2, and a name not seen yet counts as 0. The
        // proxy passes exactly that many arguments, filling the missing ones with undefined.
        const int arity = std::max(m.parameterCount(), methods.property(name).toInt());
        methods.setProperty(name, arity);
    }
    // A class names its variadic methods in a Q_CLASSINFO entry, separated by single spaces; the
    // proxy passes these all their arguments as one array. The index is -1 when neither the class
    // nor a base has the entry.
    const int variadicInfo = meta->indexOfClassInfo("variadic");
    if (variadicInfo >= 0) {
        for (const QString &name : QString::fromLatin1(meta->classInfo(variadicInfo).value()).split(QLatin1Char(' ')))
            variadic.setProperty(name, true);
    }
    info.setProperty(QStringLiteral("props"), props);
    info.setProperty(QStringLiteral("methods"), methods);
    info.setProperty(QStringLiteral("variadic"), variadic);
    info.setProperty(QStringLiteral("indexed"), indexed);
    m_infos.insert(meta, info);
    return info;
}

// Takes ownership of the object and returns a new proxy on each call, so wrapping one object twice
// gives two views that are not === to each other. Use cached where a script may compare them.
QJSValue ScriptBridge::wrap(JsObject *object)
{
    // Has to come before newQObject, for the same ownership reason as in install.
    object->setParent(m_owner.get());
    QJSValue info = infoOf(object->metaObject());
    // The type name is per object: constants of different enumerations share one class.
    QJSValue own = m_engine.newObject();
    // Inheriting from the shared class description lets this small object hold just the type name,
    // while props, methods, variadic and indexed are found through the prototype.
    own.setPrototype(info);
    own.setProperty(QStringLiteral("type"), object->typeName());
    return m_strict.call({m_engine.newQObject(object), own});
}

// Returns the same view for the same key, so === works between two reads; make runs only on the
// first request. Keys share one map, so each kind of object needs its own prefix, such as "enum:"
// in constant.
QJSValue ScriptBridge::cached(const QString &key, const std::function<JsObject *()> &make)
{
    const auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd())
        return *found;
    const QJSValue view = wrap(make());
    m_cache.insert(key, view);
    return view;
}

// Null for anything that is not a view of a JsObject: primitives stop at the first test, a plain
// script object has no value under the private symbol, and an enumeration container yields an
// object that is no QObject. Callers must therefore test the result.
JsObject *ScriptBridge::unwrap(const QJSValue &value) const
{
    if (!value.isObject())
        return nullptr;
    return qobject_cast<JsObject *>(m_unwrap.call({value}).toQObject());
}

// Wraps the body of a native call, since a C++ exception must not travel through the engine's own
// frames. Only ScriptError is caught; any other exception type passes on.
QJSValue ScriptBridge::guarded(const std::function<QJSValue()> &body)
{
    try {
        return body();
    } catch (const ScriptError &error) {
        QJSValue exception = m_engine.newErrorObject(QJSValue::GenericError, error.message);
        // Scripts read the code from the error's number field: the -25920 thrown in
        // ScriptActions::get arrives as e.number === -25920.
        exception.setProperty(QStringLiteral("number"), error.number);
        // Only marks the error as pending in the engine; the script sees it once the native call
        // has returned, so the empty value below is not used.
        m_engine.throwError(exception);
        return {};
    }
}

// Does not return, so callers go on without an else branch. It must be reached from within
// guarded, or the exception has nothing here to catch it.
void ScriptBridge::fail(const QString &message, int number)
{
    throw ScriptError{message, number};
}

// Puts the detail after Photoshop's general error text and leaves the number at fail's default.
void ScriptBridge::general(const QString &detail)
{
    fail(QStringLiteral("General Photoshop error occurred. This functionality may not be available in this version of "
                        "Photoshop.\n- ")
             + detail);
}

// Carries its own number, so a gap in the simulation can be told from an error that Photoshop
// itself would raise.
void ScriptBridge::notSimulated(const QString &what)
{
    fail(what + QStringLiteral(" is not simulated"), ScriptError::notSimulated);
}

// Goes through the cache, so a constant returned by a property is the very object the script finds
// in the enumeration, and === between them holds. A number the enumeration has no name for fails
// as not simulated.
QJSValue ScriptBridge::constant(const QString &type, int number)
{
    const QString name = ScriptEnums::nameOf(type, number);
    if (name.isEmpty())
        notSimulated(type + QStringLiteral(" value ") + QString::number(number));
    return cached(QStringLiteral("enum:") + type + QLatin1Char(':') + name,
                  [&] { return new JsEnumValue(*this, type, name, number); });
}

std::optional<int> ScriptBridge::constantNumber(const QJSValue &value, const QString &type) const
{
    const auto *constant = as<JsEnumValue>(value);
    // The type is compared as well because all enumerations share JsEnumValue; without it a
    // constant of one would pass for another with the same number.
    if (!constant || constant->type() != type)
        return std::nullopt;
    return constant->number();
}

int ScriptBridge::requireConstant(const QJSValue &value, const QString &type, int fallback, const QString &what) const
{
    // An argument the script left out arrives as undefined and takes the fallback. Null does not:
    // it goes on to the check below and fails as an illegal argument.
    if (value.isUndefined())
        return fallback;
    const auto number = constantNumber(value, type);
    if (!number)
        fail(QStringLiteral("Illegal argument - ") + what + QStringLiteral(": ") + type + QStringLiteral(" expected"),
             ScriptError::illegalArgument);
    return *number;
}

// Converts a length argument to pixels. The extent is the document's size along the chosen axis:
// for 1024 by 768 it is 1024 when horizontal and 768 otherwise.
double ScriptBridge::pixels(const QJSValue &length, const SimDocument &document, bool horizontal) const
{
    const double extent = horizontal ? document.size().width() : document.size().height();
    // A UnitValue brings its own unit, so the ruler setting matters only for the plain numbers
    // handled further down.
    if (const auto *unit = as<JsUnitValue>(length))
        return unit->pixelsIn(document.resolution(), extent);
    // No coercion takes place, so a numeric string such as "10" is refused too.
    if (!length.isNumber())
        fail(QStringLiteral("Illegal argument: a length is a UnitValue or a number"), ScriptError::illegalArgument);
    return JsUnitValue::rulerToPixels(length.toNumber(), m_photoshop.rulerUnits, document.resolution(), extent);
}

// The way back from pixels, in the ruler unit set at the time of the call. The value is wrapped
// afresh and not cached, so two reads give the script separate objects.
QJSValue ScriptBridge::length(double pixels, const SimDocument &document, bool horizontal)
{
    const double extent = horizontal ? document.size().width() : document.size().height();
    const auto [value, unit] = JsUnitValue::pixelsToRuler(pixels, m_photoshop.rulerUnits, document.resolution(), extent);
    return wrap(new JsUnitValue(*this, value, unit));
}

QJSValue ScriptBridge::array(const QList<QJSValue> &items)
{
    QJSValue out = m_engine.newArray(uint(items.size()));
    for (int i = 0; i < items.size(); ++i)
        out.setProperty(quint32(i), items[i]);
    return out;
}

// Separates "not an array" (nullopt) from an empty array (an empty list). A hole in the array
// comes out as an undefined entry, so positions are kept.
std::optional<QList<QJSValue>> ScriptBridge::items(const QJSValue &value) const
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJSValue> out;
    const int count = value.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < count; ++i)
        out.append(value.property(quint32(i)));
    return out;
}

// Looks the document up by id on each call, so using a document that has been closed ends in a
// script error. The shared pointer returned keeps it alive while the caller works on it.
std::shared_ptr<SimDocument> ScriptBridge::open(int id) const
{
    auto document = m_photoshop.document(id);
    if (!document)
        fail(QStringLiteral("The document is no longer open (the object is invalid)"));
    return document;
}

// For calls that need the active document. Because open runs first, a closed document is reported
// as invalid and not as inactive.
std::shared_ptr<SimDocument> ScriptBridge::front(int id, const QString &call) const
{
    auto document = open(id);
    // Compares the pointers, so it must be the same document object and not just one with equal
    // content.
    if (m_photoshop.active() != document)
        general(call + QStringLiteral(" on a document that is not the active document"));
    return document;
}
