#pragma once

#include <QSizeF>
#include <QString>

#include <array>

// The tool-window kinds. Each has a fixed OS window id (0 is the main window's), its own name,
// and the AI operation it serves (the operation's name, empty when none).
struct EnumWindow {
    int index;
    int id;
    const char *name;
    const char *operation;

    static const EnumWindow Null;
    static const EnumWindow AI_ENGINE_LIST;
    static const EnumWindow AI_SD_ADVANCE;
    static const EnumWindow PS_SETTING;
    static const EnumWindow ART_MERGE;
    static const EnumWindow PROMPT_WORD;
    static const EnumWindow CROP_IMG;
    static const EnumWindow HOTKEY;
    static const EnumWindow TEST;

    // In index order.
    static const std::array<EnumWindow, 9> &values();
    // The first kind with that id (or operation); Null when there is none.
    static const EnumWindow &getEnumById(int id);
    static const EnumWindow &getEnumByKey(const QString &operation);
    // The kind with that name ("CROP_IMG"); Null when there is none.
    static const EnumWindow &getEnumByName(const QString &name);

    // The size the kind's page is designed for, before the display's scale; 0 x 0 for Null.
    QSizeF designSize() const;
    QString windowName() const { return QString::fromLatin1(name); }
    QString key() const { return QString::fromLatin1(operation); }

    bool operator==(const EnumWindow &other) const { return index == other.index; }
};
