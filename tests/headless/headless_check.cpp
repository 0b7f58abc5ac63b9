// Calls into each module below the windows, so each is linked and loaded, then looks at what the
// process loaded: Qt Widgets must not be among it.
#include "core/download_files.h"
#include "core/json.h"
#include "engine/engine_host.h"
#include "fleet/frame_codec.h"
#include "hotkey/hotkey_list_entity.h"
#include "model/download_ext_url.h"
#include "net/netx.h"
#include "photoshop/script_library.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int used = 0;
    used += DownloadFiles::progressText(0.5).isEmpty() ? 0 : 1;
    used += DownloadExtUrl::fromJson(Json::object()).windows ? 0 : 1;
    used += NetX::toastsFailure(NetX::timeoutCode) ? 1 : 0;
    used += EngineHost::sameService(QStringLiteral("http://a.test/"), QStringLiteral("http://A.test")) ? 1 : 0;
    used += ScriptLibrary::isEntryCall(QString()) ? 0 : 1;
    used += HotkeyListEntity::fromJson(Json::object()).list.isEmpty() ? 1 : 0;
    used += FrameCodec::encode(Json::object()).isEmpty() ? 0 : 1;
    if (used != 7) {
        std::fprintf(stderr, "a module answered other than expected (%d of 7)\n", used);
        return 2;
    }

    // Every shared object of the process, the modules' own dependencies among them.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read /proc/self/maps\n");
        return 2;
    }
    const QByteArray loaded = maps.readAll();
    if (loaded.contains("libQt6Widgets")) {
        std::fprintf(stderr, "Qt Widgets was loaded by a module below the windows\n");
        return 1;
    }
    std::printf("the modules below the windows run without Qt Widgets\n");
    return 0;
}
