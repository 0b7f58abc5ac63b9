#pragma once

#include "core/json.h"
#include "model/ai_operate_key.h"
#include "net/netx.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>
#include <string>

class EngineFileGate;

// Fills the picture slots of a task descriptor (TaskDescriptor::pictureSlots) from the picture
// paths of a request map: the private engine before it submits, the cloud engine at the hand-over
// to its machine. A file is read through the window's gate and must be a picture; the style
// picture of art fusion may instead be an http(s) address, fetched with a size cap and checked
// the same way.
class DescriptorPictures {
public:
    // Why a picture could not be put in: the slot's key and the reason.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static constexpr int fetchTimeoutMs = 30000;

    DescriptorPictures(NetX netx, std::shared_ptr<const EngineFileGate> files);

    // `descriptor` with every slot of `operation` filled from `params`; throws Error when a
    // required key is missing or its picture cannot be had.
    QCoro::Task<Json> fill(AIOperateKey operation, Json descriptor, Json params) const;

private:
    QCoro::Task<std::string> picture(QString source, bool mayBeAddress) const;
    QCoro::Task<std::string> fetch(QString address) const;

    NetX m_netx;
    std::shared_ptr<const EngineFileGate> m_files;
};
