/*
 * Writes a command out as JSON, with cmd under its name.
 */
#include "photoshop/ps_cmd_entity.h"

Json PSCmdEntity::toJson() const
{
    return Json{{"cmd", EnumPSCmdExtension::name(cmd).toStdString()}, {"params", params.toJson()}, {"extra", extra}};
}
