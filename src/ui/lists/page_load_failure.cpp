/*
 * Carries the failure's kind beside the standard exception message.
 */
#include "ui/lists/page_load_failure.h"

PageLoadFailure::PageLoadFailure(Kind kind, const std::string &what)
    : std::runtime_error(what)
    , m_kind(kind)
{
}
