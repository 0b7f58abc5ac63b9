/*
 * Gives each LangKey its textual name and finds the key that belongs to a name. Both directions
 * rest on one constant table in which the position of a name is the numeric value of its key, so
 * there is no second list to keep in step. The table is fixed when the program is built and
 * nothing writes to it, so the two functions share no changing state and can be called in any
 * order. Adding a key means adding its name at the same position, with the count agreeing.
 */
#include "core/lang_key.h"

#include "core/enum_names.h"

#include <iterator>

namespace {

// Position is meaning: value 0 is "I_agree", value 4 is "get" and value 8 is "delete". A name
// inserted before "get" would move "get" to 5 and shift everything after it, so the enum needs its
// new key at the same place; adding both at the end leaves the existing values as they are. The
// strings are used exactly as spelled, so "dowload" or "receiverd" cannot be corrected here alone
// without changing the name that other text must match. Near twins such as "fixHD" and "fix_hd"
// are separate entries with separate keys.
const char *const langKeyNames[] = {
    "I_agree", "to_login", "obtain", "watch", "get", "copy", "change", "feedback", "delete",
    "go_invite", "confirm", "app_name", "tip_wx", "tip", "sure", "back", "login_suc",
    "change_account_suc", "register_suc", "upload_suc", "upload_timeout_retry", "upload_fail_retry",
    "upload_fail_retry_net", "net_error_try", "tip_open_strorage_to_save", "save_pic_to_system",
    "xxx_hour", "xxx_min", "xxx_second", "xxx_hour_before", "xxx_min_before",
    "check_account_dif_can_change", "no_change_account", "change_account", "pay_suc", "pay_vip_suc",
    "check_order_fail", "check_order_fail_please_check", "i_no_pay", "i_has_pay", "confirm_exist_app",
    "free_create", "create_now", "no_tip_anyway", "dowload", "current", "receiver_fail", "receiverd",
    "input_account", "input_pwd", "current_dif_account_use_other", "login_fail_retry", "login",
    "register_now", "logining", "xxx_login_fail_retry", "or", "account_login", "input_pwd_agin",
    "pwd_dif", "register_fail", "register", "view_privilege", "open_now", "vip_timeout_xx",
    "modify_suc", "modify_fail", "delete_suc", "delete_fail", "contain_sensitive", "setting",
    "person_info", "account_manager", "privacy", "user_agreement", "about_us", "input_feefback",
    "input_contact", "submit_suc", "feedback_content", "input_suggestion", "contact", "contact_info",
    "thanks_for_feedback", "thanks_for_feedback2", "submit", "please_input_right_delete", "logout_fail",
    "more", "account_logout", "please_input_delete_below", "please_input_delete", "confirm_logout",
    "cancel_logout", "logout_account", "logout_tip", "input_nick", "modify_nick_fail_try", "nickname",
    "input_new_nick", "confirm_modify", "input_new_pwd", "inout_new_pwd_agin", "two_pwd_dif",
    "modify_pwd", "account", "new_pwd", "confirm_pwd", "avater", "xxx_timeout", "timeout_cancel_read",
    "vip_agreement", "renew_now", "ad_timeout_retry", "ad_finish_get_reward", "cancel_pay", "pay_fail",
    "net_error_try2", "load_more", "loading", "load_bottom", "load_fail_retry", "pull_refresh",
    "now_error", "load_timeout", "retry_load", "net_walk_away", "content_empty", "refresh",
    "service_error_retry", "net_error_try3", "permission_not_enough_xxx", "page_away_xxx",
    "switch_lang", "lang_en_us", "lang_zh_hk", "lang_zh_cn", "modify_lang_tip", "privacy_common_1",
    "privacy_common_service", "privacy_and", "privacy_common_privacy", "privacy_2", "privacy_2_1",
    "privacy_2_2", "privacy_2_3", "privacy_check1", "privacy_check2", "exist_app", "cancel", "clear",
    "advanced", "signout", "connect", "disconnect", "connecting", "net_error_try4", "continue_",
    "login_page_txt1", "login_page_txt2", "login_page_txt3", "wx_scan", "invite_page_txt1",
    "invite_page_txt2", "invite_page_txt3", "invite_code_hint", "ai_engine", "prompt_hint", "prompt",
    "generate_image", "generate", "generating", "help_link", "invite_qrcode_share", "negative_prompt",
    "picture_desc", "negative_prompt_hint", "connect_engine", "connect_new_engine", "engine_list",
    "empty_engine_list", "engine_host", "engine_nickname", "ai_draw", "ai_target", "generate_size",
    "engine_host_hint", "engine_nickname_hint", "connected", "current_constituency", "follow_target",
    "width", "height", "resolve_conn_error", "model", "sampling_method", "text_strength",
    "sampling_steps", "random_seed", "enter_random_seed", "tip_conn_error", "tip_conn_suc",
    "magnification", "invite_to_experience", "invite_to_experience_context", "copy_invitation",
    "copy_succ", "ill_model", "ill_pic_diff", "negative_words", "ill_sampling", "ill_step",
    "ill_text_strength", "ill_random_seed", "ai_operate", "text_to_pic", "repaint", "ai_matting",
    "expand_pic", "line_draft_coloring", "non_destructive", "click_conn_ai", "state_ai_get_image",
    "state_ai_request", "state_ai_push_image", "tip_engine_not_init", "tip_error_ps_config",
    "tip_select_over_size", "tip_ai_create_fail", "tip_ai_complete", "tip_error_jsx",
    "tip_error_jsx_mode_bitmap", "tip_error_jsx_bad", "tip_error_jsx_no_ps", "tip_error_jsx_timeout",
    "tip_error_jsx_open_doc", "tip_error_jsx_selection", "tip_error_jsx_visible_layer",
    "ill_ai_operate", "ill_target", "px", "positive", "negative", "select_please_inpaint",
    "select_please_cutout", "select_please_outpaint", "select_please_shetch", "select_please_upscale",
    "select_please_similar", "select_please", "select_please_merge", "select_please_fix",
    "after_amplify", "similarity_graph", "login_slogan", "email", "input_email", "password",
    "input_password", "forget_password", "no_account", "to_register", "insert_ps", "model_change_fail",
    "model_change_suc", "upscale_context", "ai_engine_context", "engine_host_context",
    "engine_nickname_context", "insert_controlnet", "to_help", "cancel_gen_tip", "del_conn_tip",
    "expand_pic_target_context", "select_please_text2img", "generate_again", "think_more",
    "save_pic_succ", "save_pic_fail", "save_pic_cancel", "pic_diff", "controlnet_model_emppty",
    "obtain_ps_area_tip", "max_size", "ok", "open_ps", "confirm_exist", "quit", "selection_small",
    "selection_big", "engine_trial", "engine_sd", "pixvane_engine_beta", "ps_setting",
    "photoshop_connection_list", "empty_photoshop_list", "ps_install_config", "ps_version_notes",
    "open_default_ps", "how_to_view", "select_ps_install_path", "how_to_view_install_path",
    "ps_install_path_context", "save_start", "ps_version_notes_hint", "default_setting",
    "generate_image_prompts", "enter_email_legal", "password_error", "connect_new_photoshop",
    "advance_introduction", "delete_ps", "ai_sorting", "ai_processing", "ai_sorting_time",
    "invitation_desc", "delete_pic", "how_add_engine", "generate_tip", "click_to_know",
    "random_seed_reset", "open", "save", "find_help", "click_find_help", "generate_long_time",
    "ai_fail_help", "min_size", "art_merge", "custom", "choose_merge_style", "fusion_record",
    "more_style", "sorting", "art_generating", "copy_1", "use_prompt_word", "prompt_word_edit",
    "open_prompt_tip", "select_prompt_please", "search_no_tip", "copy_fail_prompt", "prompt_limit",
    "prompt_search_tip", "origin_pic", "fusion_style", "fusion_result", "choose_fusion_style",
    "click_to_generate", "start_your_fusion", "model_select", "model_canny", "model_canny_instructions",
    "model_softEdge", "model_softEdge_instructions", "model_depth", "model_depth_instructions",
    "style_strength", "ill_style_strength", "detail_strength", "ill_detail_strength",
    "tab_extend_img_setting", "tab_extend_img_list", "extend_img_rate", "extend_img_txt_hint",
    "extend_guide_1_1", "extend_guide_1_2", "extend_guide_2_1", "extend_guide_2_2", "continue_extend",
    "target_tip", "one_more", "ps_check", "other_doing", "tip_delete_confirm", "prompt_edit_tip",
    "prompt_tip", "art_font", "ai_art_font", "one_click_create", "advanced_create", "generate_record",
    "text", "check_version", "contain_chinese", "text_distort_strength", "ill_text_distort_strength",
    "input_hintText", "ill_text_input", "ill_text_input1", "words", "generated_records",
    "batch_management", "exit_management", "select_all", "sorting_p", "ps_restart",
    "tip_error_miss_data", "fixHD", "ill_fixHD", "prompt_unset_name", "tip_close_hotkey_confirm",
    "tip_restore_hotkey_confirm", "how_to_expand_pic", "fix_hd",
    "upgrade_download_failed", "upgrade_check_failed", "download_again",
    "tip_conn_cfg_unsaved",
    "extend_no_frame", "upgrade_address_refused", "choose_style_first",
    "web_unopened", "upgrade_saved_to",
    "style_load_fail_retry",
    "select_ps_linux",
    "custom_style_unreadable",
    "typed_width_out_of_range", "typed_height_out_of_range",
    "custom_style_changed",
    "test_window",
};
// Fails the build when the numbers of names and keys differ. It also catches a lost comma, since
// the language joins neighbouring literals: "open_ps" "confirm_exist" would become the single name
// "open_psconfirm_exist", leaving the table one short and every later name one place too early. It
// cannot see order: two swapped names keep the count, and each key would then give the other's
// name.
static_assert(std::size(langKeyNames) == langKeyCount);

} // namespace

// Finds the name by direct index, with no search, so the cost is the same for the first key and
// the last. Some names, such as "delete", "register" and "or", are reserved words in C++, so the
// enumerators at those positions cannot be spelled like their names; the table, not the
// enumerator's spelling, decides what is returned.
QString langKeyName(LangKey key)
{
    // The cast is the whole lookup and has no range check: a key must be from 0 to langKeyCount -
    // 1, or the read goes outside the table. The names are plain ASCII, so Latin-1 decoding gives
    // one character for each byte.
    return QString::fromLatin1(langKeyNames[static_cast<int>(key)]);
}

// The reverse of langKeyName, for a name that arrives as text. The result is optional because a
// text need not be the name of a key, so a caller has to test it before using the value.
std::optional<LangKey> langKeyFromName(const QString &name)
{
    // Hands over the same table that langKeyName indexes, so a change of a name reaches both
    // directions at once. The key type is given explicitly because neither argument carries it:
    // one is an array of strings, the other a QString.
    return enumFromName<LangKey>(langKeyNames, name);
}
