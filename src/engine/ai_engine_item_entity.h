#pragma once

#include "core/json_fwd.h"
#include "engine/stable_diffusion_conn_cfg.h"
#include "model/lang_lookup.h"

#include <QString>

#include <optional>

// One entry of the engine list ("ai_cfg.json"). Entries are found by id: reading the file makes
// new entry objects, so a caller's copy is matched to the list by its id only.
class AIEngineItemEntity {
public:
    // The cloud trial engine's fixed id; every other id is a decimal number made with the entry.
    static constexpr const char *trialId = "-9";

    QString id;
    QString engine;                   // "stable_diffusion", "server" or "private" (AIEngineKind)
    std::optional<QString> nickname;  // JSON "name"; absent when the user gave none
    bool curUse = false;
    std::optional<StableDiffusionConnCfg> stableDiffusionCfg;

    // A new entry of that kind: a Stable Diffusion entry points at the local default host, a cloud
    // or private entry has host "", another kind has no connection. Without `engineId` the id is a
    // new random non-negative decimal number.
    static AIEngineItemEntity newDefEntity(bool curUse = false, const QString &engine = QStringLiteral("stable_diffusion"),
                                           const std::optional<QString> &engineId = std::nullopt);

    // Every key as it stands, without defaults: "id" and "engine" texts, "name" a text or null,
    // "curUse" a boolean, "stableDiffusionCfg" an object or null. Anything else throws
    // JsonTypeError (the file is then damaged).
    static AIEngineItemEntity fromJson(const Json &map);
    // The five keys in their fixed order; an absent nickname or connection as null.
    Json toJson() const;

    // The name the screens show: the trial engine always by its own label, else the nickname
    // (also an empty one), else the label of its kind.
    QString name(const LangLookup &lookup) const;

    // The connection's host; empty for an entry without a connection or host.
    QString connectionHost() const;

    // The entry's engine configuration file name, "<engine>_<id>.json". Only a known kind and an
    // id the program makes ("-9" or decimal digits) name a file: the entry comes from a file the
    // user can edit, and its name must not reach outside the user data folder. Nothing otherwise.
    std::optional<QString> cfgFileName() const;

    bool operator==(const AIEngineItemEntity &) const = default;
};
