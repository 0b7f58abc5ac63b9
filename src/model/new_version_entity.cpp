#include "model/new_version_entity.h"

#include "core/json.h"
#include "core/safe_convert.h"

using namespace SafeConvert;

NewVersionEntity NewVersionEntity::fromJson(const Json &map)
{
    NewVersionEntity e;
    e.versionName = asString(map, "version_name");
    e.versionValue = static_cast<int>(asInt(map, "version_value"));
    e.title = asString(map, "title");
    e.confirmText = asString(map, "confirmText");
    e.cancelText = asString(map, "cancelText");
    e.completeText = asString(map, "completeText");
    e.md5 = asString(map, "md5");
    e.url = asString(map, "url");
    e.infoCode = asString(map, "infoCode");
    e.forceUpdate = static_cast<int>(asInt(map, "forceUpdate"));
    e.loadData = asBool(map, "loadData");
    e.needWifi = static_cast<int>(asInt(map, "needWifi"));
    e.type = static_cast<int>(asInt(map, "type"));
    e.homepage = static_cast<int>(asInt(map, "homepage"));
    return e;
}

Json NewVersionEntity::toJson() const
{
    return Json{
        {"version_name", versionName.toStdString()},
        {"version_value", versionValue},
        {"title", title.toStdString()},
        {"confirmText", confirmText.toStdString()},
        {"cancelText", cancelText.toStdString()},
        {"completeText", completeText.toStdString()},
        {"md5", md5.toStdString()},
        {"url", url.toStdString()},
        {"infoCode", infoCode.toStdString()},
        {"forceUpdate", forceUpdate},
        {"loadData", loadData},
        {"needWifi", needWifi},
        {"type", type},
        {"homepage", homepage},
    };
}
