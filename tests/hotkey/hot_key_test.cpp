/*
 * Checks how a HotKey is written out as JSON and as text, and which identifier and scope it gets
 * when none are given.
 */
#include "core/json.h"
#include "hotkey/hot_key.h"

#include <QUuid>

#include <gtest/gtest.h>

TEST(HotKey, toJson_namesTheKeyAndModifiers_absentOnesAsNullAndEmpty)
{
    const HotKey full(KeyCode::keyZ, QList<KeyModifier>{KeyModifier::control, KeyModifier::alt}, QStringLiteral("id-1"),
                      HotKeyScope::inapp);
    EXPECT_EQ(full.toJson().dump(),
              R"({"keyCode":"keyZ","modifiers":["control","alt"],"identifier":"id-1","scope":"inapp"})");
    // The scope is left out here as well, and comes out as system.
    const HotKey bare(std::nullopt, std::nullopt, QStringLiteral("id-2"));
    EXPECT_EQ(bare.toJson().dump(), R"({"keyCode":null,"modifiers":[],"identifier":"id-2","scope":"system"})");
}

TEST(HotKey, withoutIdentifier_getsANewRandomOne)
{
    const HotKey a(KeyCode::keyA, std::nullopt);
    const HotKey b(KeyCode::keyA, std::nullopt);
    // Text that isn't a UUID reads back as the null UUID, so this proves the identifier's format.
    EXPECT_FALSE(QUuid::fromString(a.identifier).isNull());
    EXPECT_NE(a.identifier, b.identifier);
    EXPECT_EQ(a.scope, HotKeyScope::system);
}

TEST(HotKey, toString_joinsModifierLabelsThenTheKeyLabel)
{
    const HotKey hotKey(KeyCode::keyZ, QList<KeyModifier>{KeyModifier::control, KeyModifier::alt}, QStringLiteral("x"));
    // A plus stands between modifiers but not before the key, so Control, Alt and Z give
    // "Ctrl+AltZ"; a missing key reads "null".
    EXPECT_EQ(hotKey.toString(OsFamily::windows), "Ctrl+AltZ");
    EXPECT_EQ(hotKey.toString(OsFamily::macos), QString::fromUtf16(u"⌃+⌥Z"));
    EXPECT_EQ(HotKey(std::nullopt, std::nullopt, QStringLiteral("y")).toString(OsFamily::windows), "null");
    EXPECT_EQ(HotKey(KeyCode::escape, std::nullopt, QStringLiteral("z")).toString(OsFamily::windows), "esc");
}
