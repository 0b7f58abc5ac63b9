/*
 * Presents colour channels and alpha channels to scripts through one class. A colour channel is
 * known by its position in the document's mode and takes its name from there; an alpha channel is
 * known by its id and looked up in the document on each use. Renaming and deleting go through
 * front() and are refused for colour channels.
 */
#include "js_channel.h"

#include "script_bridge.h"
#include "sim_document.h"

namespace {

constexpr int componentKind = 1;
constexpr int maskedAreaKind = 2;

} // namespace

// The letters c and a in the cache names keep colour channel 1 and the alpha channel with id 1
// apart.
QJSValue JsChannel::component(ScriptBridge &bridge, int documentId, int index)
{
    return bridge.cached(QStringLiteral("channel:%1:c%2").arg(documentId).arg(index),
                         [&] { return new JsChannel(bridge, documentId, index, 0); });
}

// The id must not be 0, since isComponent() takes 0 to mean a colour channel. The position -1 is a
// filler that is not read for alpha channels.
QJSValue JsChannel::alpha(ScriptBridge &bridge, int documentId, int channelId)
{
    return bridge.cached(QStringLiteral("channel:%1:a%2").arg(documentId).arg(channelId),
                         [&] { return new JsChannel(bridge, documentId, -1, channelId); });
}

JsChannel::JsChannel(ScriptBridge &bridge, int documentId, int component, int channelId)
    : JsObject(bridge, QStringLiteral("Channel"))
    , m_document(documentId)
    , m_component(component)
    , m_channel(channelId)
{
}

QJSValue JsChannel::name()
{
    return bridge().guarded([&] {
        const auto doc = bridge().open(m_document);
        // value() yields an empty name, not a crash, if the position is beyond the mode's
        // channels.
        if (isComponent())
            return QJSValue(SimColor::channelNames(doc->mode()).value(m_component));
        const SimChannel *channel = doc->channel(m_channel);
        if (!channel)
            ScriptBridge::fail(QStringLiteral("The channel no longer exists (the object is invalid)"));
        return QJSValue(channel->name);
    });
}

void JsChannel::setName(const QJSValue &name)
{
    bridge().guarded([&] {
        const auto doc = bridge().front(m_document, QStringLiteral("Channel.name"));
        if (isComponent())
            ScriptBridge::general(QStringLiteral("a colour channel cannot be renamed"));
        SimChannel *channel = doc->channel(m_channel);
        if (!channel)
            ScriptBridge::fail(QStringLiteral("The channel no longer exists (the object is invalid)"));
        channel->name = name.toString();
        return QJSValue();
    });
}

// Decided from the stored id alone, without a look at the document, so it still answers after the
// channel has been removed.
QJSValue JsChannel::kind()
{
    return bridge().guarded(
        [&] { return bridge().constant(QStringLiteral("ChannelType"), isComponent() ? componentKind : maskedAreaKind); });
}

QJSValue JsChannel::remove()
{
    return bridge().guarded([&] {
        const auto doc = bridge().front(m_document, QStringLiteral("Channel.remove"));
        if (isComponent())
            ScriptBridge::general(QStringLiteral("a colour channel cannot be deleted"));
        // Checked first so that a second remove() on the same object reports an invalid object.
        if (!doc->channel(m_channel))
            ScriptBridge::fail(QStringLiteral("The channel no longer exists (the object is invalid)"));
        doc->removeChannel(m_channel);
        return QJSValue();
    });
}

#include "moc_js_channel.cpp"
