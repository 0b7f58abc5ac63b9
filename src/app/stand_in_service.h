#pragma once

#include <algorithm>
#include <cstddef>

// A service name usable as a template argument.
template<std::size_t N>
struct ServiceNameLiteral {
    constexpr ServiceNameLiteral(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

// The registry entry of a service whose module is not part of the program yet: it is filed under
// the real service's name, so the registry's order and lookups are already the real ones.
template<ServiceNameLiteral Name>
class StandInService {
public:
    static constexpr const char *serviceName = Name.text;
};
