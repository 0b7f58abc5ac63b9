#pragma once

#include "net/cdn_oss.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// Where the window keeps its files, and the file utility object. Every window computes the same
// folders, so the files in them are shared between windows.
class AssetsManager {
public:
    static constexpr const char *serviceName = "AssetsManager";

    AssetsManager();

    // Sets the user data folder ("Usr" in the application-support folder), creating it.
    QCoro::Task<> init();

    const QString &usrPath() const { return m_usrPath; }
    CDNOss &storage() { return *m_storage; }

private:
    QString m_usrPath;
    std::unique_ptr<CDNOss> m_storage;
};
