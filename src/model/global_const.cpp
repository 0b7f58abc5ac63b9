#include "model/global_const.h"

WindowMode GlobalConst::windowMode = WindowMode::window;

const QList<AIOperateKey> &GlobalConst::aiOperateList()
{
    static const QList<AIOperateKey> list = {
        AIOperateKey::text_to_pic,     AIOperateKey::similarity_graph, AIOperateKey::repaint,
        AIOperateKey::line_draft_coloring, AIOperateKey::non_destructive, AIOperateKey::expand_pic,
        AIOperateKey::art_fusion,      AIOperateKey::fix_hd,
    };
    return list;
}

const QStringList &GlobalConst::amplify()
{
    static const QStringList choices = {QStringLiteral("2x"), QStringLiteral("4x")};
    return choices;
}
