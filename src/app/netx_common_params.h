#pragma once

#include "photoshop/i_common_params_source.h"

#include <memory>

class NetXManager;

// The main window's common request parameters, from its request layer.
class NetXCommonParams : public ICommonParamsSource {
public:
    explicit NetXCommonParams(std::shared_ptr<NetXManager> manager);

    Json commonParams() const override;

private:
    std::shared_ptr<NetXManager> m_manager;
};
