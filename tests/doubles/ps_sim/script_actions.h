#pragma once

#include <QJSValue>

class ScriptBridge;

// The Action Manager calls the library makes: executeActionGet of a document and its properties
// (documentID, title, zoom, resolution). Every other reference, and every executeAction event,
// fails as not simulated.
namespace ScriptActions {

QJSValue get(ScriptBridge &bridge, const QJSValue &reference);
QJSValue execute(ScriptBridge &bridge, const QJSValue &event, const QJSValue &descriptor, const QJSValue &dialogs);

} // namespace ScriptActions
