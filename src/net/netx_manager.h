#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The common parameters that identify this client to the backend, added to every backend POST
// that asks for them. Each window holds its own map.
class NetXManager {
public:
    static constexpr const char *serviceName = "NetXManager";

    // `currentLanguage` answers the window's language code ("zh_CN", "zh_HK", "en_US"); without
    // one the stored "lang" preference is read the way the language tables read it.
    explicit NetXManager(std::function<QString()> currentLanguage = {});

    // Fills the map: "appversion", "version_name", "platform", "os", "lang", "token", in that order.
    QCoro::Task<> initParams();

    // A null token leaves the entry unchanged.
    void updateToken(const std::optional<QString> &token);

    const Json &commonParams() const { return m_commonParams; }

private:
    std::function<QString()> m_currentLanguage;
    Json m_commonParams = Json::object();
};
