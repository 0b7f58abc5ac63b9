#pragma once

#include <stdexcept>
#include <string>

// How a page loader says its page could not be had: the list then shows its time-out page for a
// request that timed out and its error page for any other failure. A loader turns its own
// failures into this, so the lists need not know the request layer.
class PageLoadFailure : public std::runtime_error {
public:
    enum class Kind { timeout, error };

    PageLoadFailure(Kind kind, const std::string &what);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
