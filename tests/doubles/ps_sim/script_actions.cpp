/*
 * Answers the Action Manager calls from the reference a script built: an optional leading property
 * part is taken off, the one part left is resolved to an open document, and the matching values go
 * into a fresh descriptor. Refusals and requests beyond the simulation both leave as ScriptError
 * exceptions, which the bridge's guarded turns into script errors, so the helpers can throw from
 * any depth. Documents are only read here.
 */
#include "script_actions.h"

#include "action_type_ids.h"
#include "js_action_descriptor.h"
#include "js_action_reference.h"
#include "script_bridge.h"
#include "sim_document.h"
#include "sim_photoshop.h"

namespace ScriptActions {

namespace {

int id(const char *name)
{
    return ActionTypeIds::fromStringId(QString::fromLatin1(name));
}

// The document a reference part names; null when it names none.
std::shared_ptr<SimDocument> documentOf(ScriptBridge &bridge, const JsActionReference::Part &part)
{
    SimPhotoshop &photoshop = bridge.photoshop();
    // Checked before the switch, since a part of another class can have the same kinds;
    // notSimulated throws, so no case runs for it.
    if (part.desiredClass != id("document"))
        ScriptBridge::notSimulated(QStringLiteral("executeActionGet of class ") + ActionTypeIds::toStringId(part.desiredClass));
    switch (part.kind) {
    case JsActionReference::Part::enumerated:
        if (part.key != id("ordinal") || part.value != id("targetEnum"))
            ScriptBridge::notSimulated(QStringLiteral("A document reference other than the target one"));
        return photoshop.active();
    case JsActionReference::Part::identifier:
        return photoshop.document(part.value);
    // Script indexes count from 1: with two documents open, 1 gives documents[0], 2 gives
    // documents[1], and 0 or 3 gives null.
    case JsActionReference::Part::index: {
        const auto &documents = photoshop.documents();
        return part.value >= 1 && part.value <= int(documents.size()) ? documents[std::size_t(part.value - 1)] : nullptr;
    }
    default:
        ScriptBridge::notSimulated(QStringLiteral("A document reference by name"));
    }
}

void describeDocument(JsActionDescriptor &out, const SimDocument &document, int only)
{
    using Type = JsActionDescriptor::Type;
    // An only of 0 means the reference had no property part, and then every value below is
    // written.
    auto wanted = [only](int key) { return only == 0 || only == key; };
    if (wanted(id("documentID")))
        out.put(id("documentID"), Type::integer, document.id());
    if (wanted(id("title")))
        out.put(id("title"), Type::string, document.name());
    // The zoom is a plain double, 1 = 100 %.
    if (wanted(id("zoom")))
        out.put(id("zoom"), Type::real, document.zoom());
    if (wanted(id("resolution")))
        out.put(id("resolution"), Type::unitReal, document.resolution(), id("densityUnit"));
}

} // namespace

QJSValue get(ScriptBridge &bridge, const QJSValue &reference)
{
    return bridge.guarded([&] {
        const auto *ref = bridge.as<JsActionReference>(reference);
        if (!ref || ref->parts().isEmpty())
            ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: ActionReference expected"),
                               ScriptError::illegalArgument);
        // A copy, so taking the property part off leaves the script's own reference unchanged for
        // its next call.
        auto parts = ref->parts();
        int property = 0;
        if (parts.first().kind == JsActionReference::Part::property) {
            if (parts.first().desiredClass != id("property"))
                ScriptBridge::notSimulated(QStringLiteral("A property reference of another class"));
            property = parts.first().key;
            parts.removeFirst();
        }
        // Also turns away a property part standing alone, since nothing is left once it is
        // removed.
        if (parts.size() != 1)
            ScriptBridge::notSimulated(QStringLiteral("This executeActionGet reference"));
        const auto document = documentOf(bridge, parts.first());
        if (!document)
            ScriptBridge::fail(QStringLiteral("The command “Get” is not currently available."), -25920);
        auto *descriptor = new JsActionDescriptor(bridge);
        // Wrapping first gives the descriptor an owner, so it is not leaked if a later step
        // throws.
        QJSValue view = bridge.wrap(descriptor);
        describeDocument(*descriptor, *document, property);
        // A property that matches no key in describeDocument writes nothing; without this check
        // the script would get an empty descriptor instead of an error.
        if (property != 0 && descriptor->count().toInt() == 0)
            ScriptBridge::notSimulated(QStringLiteral("The document property ") + ActionTypeIds::toStringId(property));
        return view;
    });
}

QJSValue execute(ScriptBridge &bridge, const QJSValue &event, const QJSValue &, const QJSValue &)
{
    // The return type is spelled out because the body has no return statement and would otherwise
    // deduce void, which guarded cannot take.
    return bridge.guarded([&]() -> QJSValue {
        ScriptBridge::notSimulated(QStringLiteral("executeAction of ") + ActionTypeIds::toStringId(event.toInt()));
    });
}

} // namespace ScriptActions
