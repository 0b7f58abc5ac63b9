#pragma once

#include <QString>

#include <vector>

#include <sys/resource.h>

// Uses up this process's descriptors, as a flood of connections from another user would, until it
// is destroyed. The soft limit is lowered for the flood, so that it takes a few dozen descriptors
// instead of the hard limit's worth; both the descriptors and the limit are given back at the end.
class DescriptorFlood {
public:
    // Leaves `spare` descriptors free.
    explicit DescriptorFlood(int spare = 0);
    ~DescriptorFlood();
    DescriptorFlood(const DescriptorFlood &) = delete;
    DescriptorFlood &operator=(const DescriptorFlood &) = delete;

    // Whether the process really ran out: opening one more descriptor fails with EMFILE.
    bool exhausted() const;

private:
    rlimit m_saved {};
    std::vector<int> m_taken;
};

// How many descriptors this process has open.
int openDescriptorCount();

// A bare client connection made with the system calls (no Qt object, no event loop): a connected
// descriptor, or -1.
int connectLocalSocket(const QString &path);
int connectTcp(int port);
