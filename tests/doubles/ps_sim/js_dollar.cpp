/*
 * Collects a script's printed text in the console list, whose last entry is the line still being
 * written.
 */
#include "js_dollar.h"

#include "script_bridge.h"
#include "sim_photoshop.h"

JsDollar::JsDollar(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("$"))
{
}

QJSValue JsDollar::write(const QJSValue &texts)
{
    QString joined;
    for (const QJSValue &text : bridge().items(texts).value_or(QList<QJSValue>()))
        joined += text.toString();
    QStringList &console = bridge().photoshop().console;
    // write() extends the last line, so an empty console first needs one.
    if (console.isEmpty())
        console.append(QString());
    console.last() += joined;
    return {};
}

QJSValue JsDollar::writeln(const QJSValue &texts)
{
    // The empty entry appended afterwards ends the line, so the next write() starts a new one.
    write(texts);
    bridge().photoshop().console.append(QString());
    return {};
}

#include "moc_js_dollar.cpp"
