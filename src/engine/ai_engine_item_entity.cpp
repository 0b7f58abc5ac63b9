/*
 * Builds engine-list entries, turns them to and from JSON, and derives a display label, a
 * configuration file name and a host from them. New entries get their connection from the kind
 * their engine text names, while entries read from JSON keep the text unchecked. An unknown engine
 * text is therefore accepted on reading and first matters in cfgFileName, which then gives
 * nothing. The JSON key for the nickname is "name".
 */
#include "engine/ai_engine_item_entity.h"

#include "core/json.h"
#include "core/safe_convert.h"
#include "engine/ai_engine_kind.h"
#include "engine/stable_diffusion.h"
#include "model/typed_json.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Throws for a missing key as well as for a null or non-string value, with the key in the message.
// An empty string passes.
QString requiredText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        throw JsonTypeError(std::string("AIEngineItemEntity.") + key + ": expected a string");
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

AIEngineItemEntity AIEngineItemEntity::newDefEntity(bool curUse, const QString &engine,
                                                    const std::optional<QString> &engineId)
{
    AIEngineItemEntity entity;
    entity.curUse = curUse;
    entity.engine = engine;
    // 53 bits: the id stays exact wherever the list is read as JSON numbers.
    entity.id = engineId.value_or(QString::number(QRandomGenerator::system()->generate64() >> 11));
    // An engine text of no known kind gives an empty optional, which fails both tests below and
    // leaves the entry without a connection.
    const std::optional<AIEngineKind> kind = AIEngineKindExtension::fromName(engine);
    if (kind == AIEngineKind::stable_diffusion)
        entity.stableDiffusionCfg = StableDiffusionConnCfg::defCfg(StableDiffusion::defaultHost());
    else if (kind)
        entity.stableDiffusionCfg = StableDiffusionConnCfg::defCfg(QString());
    return entity;
}

AIEngineItemEntity AIEngineItemEntity::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "AIEngineItemEntity");
    AIEngineItemEntity entity;
    entity.id = requiredText(map, "id");
    entity.engine = requiredText(map, "engine");
    // Null and missing both mean no nickname, but any other non-string value, such as a number,
    // throws through requiredText.
    const auto name = map.find("name");
    if (name != map.end() && !name->is_null())
        entity.nickname = requiredText(map, "name");
    const auto curUse = map.find("curUse");
    if (curUse == map.end() || !curUse->is_boolean())
        throw JsonTypeError("AIEngineItemEntity.curUse: expected a boolean");
    entity.curUse = curUse->get<bool>();
    const auto cfg = map.find("stableDiffusionCfg");
    if (cfg != map.end() && !cfg->is_null())
        entity.stableDiffusionCfg = StableDiffusionConnCfg::fromJson(*cfg);
    return entity;
}

Json AIEngineItemEntity::toJson() const
{
    Json out = Json::object();
    out["id"] = SafeConvert::utf8(id);
    out["engine"] = SafeConvert::utf8(engine);
    out["name"] = nickname ? Json(SafeConvert::utf8(*nickname)) : Json(nullptr);
    out["curUse"] = curUse;
    out["stableDiffusionCfg"] = stableDiffusionCfg ? stableDiffusionCfg->toJson() : Json(nullptr);
    return out;
}

QString AIEngineItemEntity::name(const LangLookup &lookup) const
{
    // Tested before the nickname, so a nickname stored on a "server" entry is never shown.
    if (engine == AIEngineKindExtension::name(AIEngineKind::server))
        return lookup(QStringLiteral("engine_trial"));
    if (nickname)
        return *nickname;
    if (engine == AIEngineKindExtension::name(AIEngineKind::stable_diffusion))
        return lookup(QStringLiteral("engine_sd"));
    // Reached by "private" and unknown engine texts that have no nickname.
    return lookup(QStringLiteral("engine_trial"));
}

std::optional<QString> AIEngineItemEntity::cfgFileName() const
{
    // At most 19 digits: every id the program makes fits in 64 bits.
    static const QRegularExpression madeId(QStringLiteral("\\A(?:-9|[0-9]{1,19})\\z"));
    // The anchors make the pattern cover the whole id, so "12/../x" is refused. Engine "server"
    // with id "-9" gives "server_-9.json".
    if (!AIEngineKindExtension::fromName(engine) || !madeId.match(id).hasMatch())
        return std::nullopt;
    return engine + QLatin1Char('_') + id + QStringLiteral(".json");
}

QString AIEngineItemEntity::connectionHost() const
{
    return stableDiffusionCfg ? stableDiffusionCfg->host.value_or(QString()) : QString();
}
