#pragma once

// The generated gRPC code of photoshop_bridge.proto, with the service class of the event service
// named PsEventGrpc. Include this, never photoshop_bridge.grpc.pb.h itself.
//
// The proto has no package, because the package would be part of every method path and the
// plug-in calls "/PsEvent/OnEvent"; so protoc names that service's class PsEvent, in the global
// namespace, which is also the name of the program's client of the service (photoshop/ps_event.h).
// Two classes of one name in one program break the one-definition rule where neither the compiler
// nor the linker is bound to notice. The generated sources are compiled with the same renaming
// (src/photoshop/CMakeLists.txt); the method paths and the service name are string literals and
// stay as they are on the wire. A file that includes the generated header directly sees a class
// PsEvent whose members are defined nowhere, and fails to link.
#define PsEvent PsEventGrpc
#include "photoshop_bridge.grpc.pb.h"
#undef PsEvent
