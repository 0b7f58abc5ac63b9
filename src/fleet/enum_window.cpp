/*
 * Defines the fixed set of window kinds and finds one by id, operation key or name. The lookups
 * walk the table from values() and fall back to Null, so callers get a valid reference whatever
 * they ask for. A new kind needs an entry in that table and a branch in designSize, or it is not
 * found and has size 0 x 0.
 */
#include "fleet/enum_window.h"

#include "core/constants.h"

const EnumWindow EnumWindow::Null{0, 0, "Null", ""};
const EnumWindow EnumWindow::AI_ENGINE_LIST{1, 10, "AI_ENGINE_LIST", ""};
const EnumWindow EnumWindow::AI_SD_ADVANCE{2, 20, "AI_SD_ADVANCE", ""};
const EnumWindow EnumWindow::PS_SETTING{3, 30, "PS_SETTING", ""};
const EnumWindow EnumWindow::ART_MERGE{4, 40, "ART_MERGE", "art_fusion"};
const EnumWindow EnumWindow::PROMPT_WORD{5, 50, "PROMPT_WORD", ""};
const EnumWindow EnumWindow::CROP_IMG{6, 60, "CROP_IMG", "expand_pic"};
const EnumWindow EnumWindow::HOTKEY{7, 70, "HOTKEY", ""};
const EnumWindow EnumWindow::TEST{8, 90, "TEST", ""};

// The array holds copies, so a kind found by lookup has another address than the named constant;
// compare with ==, as designSize does.
const std::array<EnumWindow, 9> &EnumWindow::values()
{
    static const std::array<EnumWindow, 9> all{Null,      AI_ENGINE_LIST, AI_SD_ADVANCE, PS_SETTING, ART_MERGE,
                                               PROMPT_WORD, CROP_IMG,       HOTKEY,        TEST};
    return all;
}

const EnumWindow &EnumWindow::getEnumById(int id)
{
    for (const EnumWindow &kind : values()) {
        if (kind.id == id)
            return kind;
    }
    return Null;
}

const EnumWindow &EnumWindow::getEnumByKey(const QString &operation)
{
    for (const EnumWindow &kind : values()) {
        // Kinds with an empty operation are skipped, so an empty key gives Null. The match is
        // exact: "expand_pic" gives CROP_IMG.
        if (*kind.operation && operation == QLatin1String(kind.operation))
            return kind;
    }
    return Null;
}

const EnumWindow &EnumWindow::getEnumByName(const QString &name)
{
    for (const EnumWindow &kind : values()) {
        if (name == QLatin1String(kind.name))
            return kind;
    }
    return Null;
}

QSizeF EnumWindow::designSize() const
{
    // The factor applies to every size but HOTKEY's. At 0.5, 726 x 491 would become 363 x 245.5;
    // fractions are kept.
    const double f = Constants::subWindowFactor;
    if (*this == AI_ENGINE_LIST || *this == AI_SD_ADVANCE || *this == PS_SETTING)
        return QSizeF(726 * f, 491 * f);
    if (*this == ART_MERGE || *this == PROMPT_WORD || *this == CROP_IMG || *this == TEST)
        return QSizeF(1271 * f, 900 * f);
    if (*this == HOTKEY)
        return QSizeF(655, 590);
    return QSizeF(0, 0);
}
