#pragma once

// The preference keys of the program. Two of them end with a blank; that blank is part of the
// key, and stored files depend on it.
namespace SpKeys {

inline constexpr const char *lang = "lang";
inline constexpr const char *keyEnv = "key_env";
inline constexpr const char *keyUserInfo = "key_user_info";
inline constexpr const char *loginEntity = "login_entity";
inline constexpr const char *aliLogExtraParams = "ali_log_extra_params";
inline constexpr const char *forbiddenWordVersion = "forbidden_word_v ";
inline constexpr const char *proxyIp = "proxy_ip";
inline constexpr const char *lastAiOperate = "last_ai_operate";
inline constexpr const char *lastWidthHeight = "last_width_height";
inline constexpr const char *isClickPromptEdit = "is_click_prompt_edit ";
inline constexpr const char *isHotkeyEdit = "is_hotkey_edit";
inline constexpr const char *corexServerAdConfig = "corex_server_ad_config";
inline constexpr const char *corexAdTargetTotalPrice = "corex_ad_target_total_price";
inline constexpr const char *corexAdGlobalTotalPrice = "corex_ad_global_total_price";
inline constexpr const char *corexAdSingleTotalPrice = "corex_ad_single_total_price";
inline constexpr const char *corexAdDailyTotalPrice = "corex_ad_daily_total_price";
inline constexpr const char *corexAdDailyStartTime = "corex_ad_daily_start_time";
inline constexpr const char *corexAdSingleGears = "corex_ad_single_gears";
inline constexpr const char *corexAdDailyGears = "corex_ad_daily_gears";

} // namespace SpKeys
