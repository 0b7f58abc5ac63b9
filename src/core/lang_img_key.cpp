/*
 * Translates between LangImgKey values and their names through one table. A key's numeric value is
 * its position in that table, so the way from key to name is a plain index, while the way back
 * hands the same table to enumFromName. Both directions therefore stay in step as long as the
 * table follows the order of the enum.
 */
#include "core/lang_img_key.h"

#include "core/enum_names.h"

#include <iterator>

namespace {

// The order is the rule here: value 0 is "bg_mine_not_vip_state" and value 3 is
// "logo_name_slogan". A name put in or taken out in the middle moves all those after it, so the
// enum must change at the same place. Spelling and case are part of the name, as in "passwordHide"
// and "ic_selsect".
const char *const langImgKeyNames[] = {
    "bg_mine_not_vip_state", "bg_mine_vip_state", "img_integral", "logo_name_slogan",
    "advance_config_tip", "art_font", "art_fusion", "batch", "bg_conn_active", "bg_conn_del",
    "bg_conn_inactive", "bg_gen_btn", "bg_index_prompt_tip", "bg_invite_btn", "bg_poster",
    "bg_share_btn", "bottom_shadow", "btn_index_prompt_bg", "canny", "depth", "floating",
    "icon_add_circle", "icon_compare_grey", "icon_compare_light", "icon_download",
    "ic_advance_config_tip", "ic_again", "ic_agree", "ic_agree_1", "ic_ai_settings", "ic_arrow_right",
    "ic_arrow_up", "ic_art_font_prompt_btn_logo", "ic_art_font_prompt_example", "ic_back",
    "ic_btn_loading", "ic_close", "ic_delete", "ic_down", "ic_download", "ic_down_arrow", "ic_edit",
    "ic_empty", "ic_file", "ic_fold", "ic_gallery", "ic_hotkey_checked", "ic_hotkey_unchecked",
    "ic_index_prompt_btn_logo", "ic_insert", "ic_logo_round", "ic_mini_size", "ic_noagree",
    "ic_noagree_1", "ic_no_ontop", "ic_ontop", "ic_prompt_delete", "ic_prompt_no_search",
    "ic_prompt_right_close", "ic_prompt_right_line", "ic_prompt_search", "ic_prompt_tab2_more_line",
    "ic_prompt_tab_item_line", "ic_prompt_tab_more_line", "ic_prompt_tab_more_point",
    "ic_prompt_tab_more_point2", "ic_prompt_translate", "ic_prompt_word_add_0", "ic_prompt_word_add_1",
    "ic_prompt_word_del_0", "ic_prompt_word_del_1", "ic_proportion_horizontal_grey",
    "ic_proportion_horizontal_light", "ic_proportion_square_grey", "ic_proportion_square_light",
    "ic_proportion_vertical_grey", "ic_proportion_vertical_light", "ic_refresh", "ic_reset", "ic_sd",
    "ic_selsect", "ic_server", "ic_settings", "ic_tab_select_btm_line", "ic_tip", "ic_tip1", "ic_tip2",
    "ic_up", "ic_up_arrow", "ic_warn", "ic_warn_1", "ic_wechat", "loading_2x", "logo_name",
    "logo_name_1", "pagination_btn_btm", "pagination_btn_top", "passwordHide", "passwordShow",
    "prompt_0", "prompt_1", "prompt_history_0", "prompt_history_1", "prompt_history_3",
    "prompt_top_tab_bg_0", "prompt_top_tab_bg_1", "reset", "softEdge", "style_placeholder",
    "style_placeholder1",
};
// Stops the build when a name or a key is added without the other. It compares only the counts, so
// two names in swapped places would still pass.
static_assert(std::size(langImgKeyNames) == langImgKeyCount);

} // namespace

QString langImgKeyName(LangImgKey key)
{
    // The index is not checked: the key must be a real enumerator, not a number cast from
    // elsewhere.
    return QString::fromLatin1(langImgKeyNames[static_cast<int>(key)]);
}

std::optional<LangImgKey> langImgKeyFromName(const QString &name)
{
    return enumFromName<LangImgKey>(langImgKeyNames, name);
}
