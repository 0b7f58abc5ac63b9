#pragma once

#include <QString>

#include <optional>

// The base address of a generation peer that the program learns at run time (the machine the
// backend assigns to a cloud task, the group's task server). Pictures and tokens go there, so the
// text is checked before any request is made: an absolute http or https address with a host, no
// user part (which would send credentials of the sender's choice), no query and no fragment (the
// request paths are appended to it).
namespace PeerAddress {

// The address without a trailing "/", or nothing when it is not such an address.
std::optional<QString> base(const QString &text);

} // namespace PeerAddress
