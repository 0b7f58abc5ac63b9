#pragma once

// A loopback TCP port held for a test by a socket bound to it that does not listen: a connection
// to it is refused, and while it is held nothing else on the machine is given it, neither a server
// that asks for any free port nor an outgoing connection as its source port. A port merely found
// free and given back is neither: on a busy machine another test's server or connection takes it
// within seconds.
// A port that a peer is to listen on later is held until then and given up with release() right
// before. It is chosen below the system's range of ports it hands out itself
// (/proc/sys/net/ipv4/ip_local_port_range), so nothing takes it by chance in the moment between.
class ReservedPort {
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    // 0 when no port could be had.
    int port() const { return m_port; }
    // Gives the port up for the peer that listens on it next; answers it.
    int release();

private:
    int m_descriptor = -1;
    int m_port = 0;
};
