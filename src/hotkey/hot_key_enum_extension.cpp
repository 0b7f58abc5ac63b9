/*
 * Translates hot key actions to and from text through one constant table. Two lookups index it
 * with the enum's numeric value, so a row's position must equal the value of its action; the
 * reverse lookup scans the rows for a Chinese name and does not depend on their order.
 */
#include "hotkey/hot_key_enum_extension.h"

#include <iterator>

namespace {

struct Action {
    HotKeyEnum action;
    const char *value;
    const char16_t *name;
};

// In index order.
const Action actions[] = {
    {HotKeyEnum::text2pic, "text2pic", u"文生图"},
    {HotKeyEnum::similarity_graph, "similarity_graph", u"生成相似图"},
    {HotKeyEnum::repaint, "repaint", u"局部重绘"},
    {HotKeyEnum::line_draft_coloring, "line_draft_coloring", u"线稿上色"},
    {HotKeyEnum::non_destructive, "non_destructive", u"无损放大"},
    {HotKeyEnum::expand_pic, "expand_pic", u"扩图"},
    {HotKeyEnum::art_fusion, "art_fusion", u"艺术融合"},
    {HotKeyEnum::fix_hd, "fix_hd", u"高清修复"},
    {HotKeyEnum::focus_pixvane, "focus_pixvane", u"显示/最小化Pixvane(全局)"},
    {HotKeyEnum::close_dialog, "close_dialog", u"关闭弹窗"},
    {HotKeyEnum::prompt_generator, "prompt_generator", u"提示生成器"},
    {HotKeyEnum::generate, "generate", u"立即生成"},
    {HotKeyEnum::advanced, "advanced", u"高级设置"},
    {HotKeyEnum::engine_list, "engine_list", u"引擎列表"},
};

} // namespace

// Precondition: the action has a row. The index is not checked, so a new enum value needs its row
// at the matching position.
QString HotKeyEnumExtension::actionName(HotKeyEnum action)
{
    return QString::fromUtf16(actions[static_cast<int>(action)].name);
}

HotKeyEnum HotKeyEnumExtension::getValue(const QString &name)
{
    // Whole names are compared, so an empty or partly matching name falls through to the default
    // below.
    for (const Action &entry : actions) {
        if (name == QString::fromUtf16(entry.name))
            return entry.action;
    }
    return HotKeyEnum::text2pic;
}

QString HotKeyEnumExtension::toString(HotKeyEnum action)
{
    return QStringLiteral("HotKeyEnum.") + QString::fromLatin1(actions[static_cast<int>(action)].value);
}
