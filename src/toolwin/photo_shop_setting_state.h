#pragma once

#include "core/base_window_bloc.h"
#include "core/page_state.h"
#include "photoshop/photoshop_setting_config.h"

// The Photoshop settings window's page: the installations as last loaded or saved, and the row
// whose edit icon was tapped last.
class PhotoShopSettingState : public StateBase<PhotoShopSettingState, BaseWindowState> {
public:
    PhotoshopSettingConfig config;
    int editedRowIndex = -1;
    bool dragResize = false;
};
