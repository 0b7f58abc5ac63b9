#pragma once

// gRPC's callback API (the stubs' async() calls, callback services) runs every callback on one
// completion queue that the whole process shares, polled by threads of its own. The gRPC of
// Debian (1.51) builds that queue for its first user (a channel at its first callback call, a
// server with a callback service) and tears it down, joining its threads, when its last user goes.
// The teardown is not safe against those threads: a last user dropped on one of them (a channel
// whose last reference was a call's context, freed after the call's callback) makes the thread
// join itself, free the queue and then poll the freed queue, and the process aborts in gRPC
// ("prior > 0"). A process whose callback users come and go (a reconnect, a server started again,
// a test) meets that teardown each time its count falls to zero.
//
// So each process holds one user of its own, taken before its first channel or server and never
// given back: the queue is built once and lives until the process exits.
class GrpcCallbackHold {
public:
    // Takes the process's hold on the callback queue; once taken, a call returns at once. Every
    // maker of a gRPC channel or server calls it first. Safe from any thread.
    static void take();
};
