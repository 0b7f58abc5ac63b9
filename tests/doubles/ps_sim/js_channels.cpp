/*
 * Presents a document's channels as one list, with the colour channels of its mode first and the
 * alpha channels after them. Counts and positions are worked out from the document on each call,
 * so they follow changes of mode and of alpha channels.
 */
#include "js_channels.h"

#include "js_channel.h"
#include "script_bridge.h"
#include "sim_document.h"

QJSValue JsChannels::view(ScriptBridge &bridge, int documentId)
{
    return bridge.cached(QStringLiteral("channels:%1").arg(documentId), [&] { return new JsChannels(bridge, documentId); });
}

JsChannels::JsChannels(ScriptBridge &bridge, int documentId)
    : JsObject(bridge, QStringLiteral("Channels"))
    , m_document(documentId)
{
}

QJSValue JsChannels::length()
{
    return bridge().guarded([&] {
        const auto doc = bridge().open(m_document);
        return QJSValue(SimColor::channelCount(doc->mode()) + int(doc->channels().size()));
    });
}

// An index out of range gives undefined, as in a script array, and not an error.
QJSValue JsChannels::itemAt(int index)
{
    return bridge().guarded([&] {
        const auto doc = bridge().open(m_document);
        const int components = SimColor::channelCount(doc->mode());
        if (index < 0 || index >= components + int(doc->channels().size()))
            return QJSValue();
        if (index < components)
            return JsChannel::component(bridge(), m_document, index);
        // With three colour channels, index 4 is the alpha channel at position 1. The view stores
        // its id, so it stays with that channel when positions shift.
        return JsChannel::alpha(bridge(), m_document, doc->channels()[std::size_t(index - components)].id);
    });
}

// Colour channels are searched first, so an alpha channel with the same name is hidden by them.
// Among alpha channels the first match wins, and case matters.
QJSValue JsChannels::getByName(const QJSValue &name)
{
    return bridge().guarded([&] {
        const auto doc = bridge().open(m_document);
        const QString wanted = name.toString();
        const QStringList components = SimColor::channelNames(doc->mode());
        if (components.contains(wanted))
            return JsChannel::component(bridge(), m_document, int(components.indexOf(wanted)));
        for (const SimChannel &channel : doc->channels()) {
            if (channel.name == wanted)
                return JsChannel::alpha(bridge(), m_document, channel.id);
        }
        ScriptBridge::fail(QStringLiteral("No such element"), ScriptError::noSuchElement);
    });
}

QJSValue JsChannels::add()
{
    return bridge().guarded([&] {
        const auto doc = bridge().front(m_document, QStringLiteral("Channels.add"));
        const int id = doc->addChannel().id;
        // Makes the new channel the only one in the list of targets.
        doc->targetChannels({id});
        return JsChannel::alpha(bridge(), m_document, id);
    });
}

#include "moc_js_channels.cpp"
