#pragma once

#include "model/ps_config.h"

#include <QString>

#include <optional>

// The folder through which the program and the Photoshop plug-in exchange the files of one
// generation: "<application-support folder>/export/<generation id>/". Paths use "/" on every
// system, and the folder path ends with "/" so a file's path is the folder followed by its name.
class ExportFolder {
public:
    static inline const QString configFile = QStringLiteral("config.json");
    static inline const QString originFile = QStringLiteral("ori.png");
    static inline const QString maskFile = QStringLiteral("mask.jpg");
    static inline const QString extendFile = QStringLiteral("extend.jpg");
    static inline const QString extendOriFile = QStringLiteral("extend_ori.png");
    static inline const QString aiFile = QStringLiteral("ai.png");
    static inline const QString callbackFile = QStringLiteral("runCallback.json");
    static inline const QString debugJsxFolder = QStringLiteral("debug_jsx/");

    // The folder path of generation `pid` under `supportDir`, without touching the disk.
    static QString pathFor(const QString &supportDir, const QString &pid);

    // The folder path of generation `pid` in this program's application-support folder; the
    // folder is created with its parents when missing.
    static QString getOutputFolder(const QString &pid);

    // The id of a new generation: the time now in milliseconds, and never the id of the
    // generation before, whose folder it would reuse.
    static QString newGenerationId(const QString &previous);

    struct ConfigRead {
        std::optional<PSConfig> config;  // nothing when the file does not exist
        QString error;                   // set when the file is not JSON, or not an object or null

        bool failed() const { return !error.isEmpty(); }
    };

    // Whether the folder `folder` (absolute, "/" or "\\" between parts) lies inside the folder
    // `root` on the disk, also when neither exists yet. Links are followed as far as the path
    // exists: the deepest existing part, resolved, must lie inside the resolved root. A link that
    // points nowhere is refused (it could be made to point anywhere before the folder is
    // created), and so are "." and ".." parts (the system resolves them after the links).
    static bool liesInside(const QString &folder, const QString &root);

    // Reads a geometry file. JSON null reads as a record of defaults.
    static ConfigRead getPSConfig(const QString &path);

    // Replaces the geometry file at once. A failure is logged; the answer is for callers that
    // want to know.
    static bool saveConfig(const QString &path, const PSConfig &config);
};
