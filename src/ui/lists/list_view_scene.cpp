/*
 * Turns a scene into its qualified name, one literal per enumerator.
 */
#include "ui/lists/list_view_scene.h"

QString toString(ListViewScene scene)
{
    switch (scene) {
    case ListViewScene::DEFAULT:
        return QStringLiteral("ListViewScene.DEFAULT");
    case ListViewScene::CONN_LIST:
        return QStringLiteral("ListViewScene.CONN_LIST");
    case ListViewScene::PHOTOSHOP_LIST:
        return QStringLiteral("ListViewScene.PHOTOSHOP_LIST");
    case ListViewScene::MORE_STYLE:
        return QStringLiteral("ListViewScene.MORE_STYLE");
    }
    // Reached just for a value outside the enumerators; gives a null string.
    return {};
}
