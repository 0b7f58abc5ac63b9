/*
 * Marks a GET's address as complete through flags set at construction.
 */
#include "net/get_request.h"

GetRequest::GetRequest(QString url)
    : m_url(std::move(url))
{
    useOriginalUrl = true;
    needPublicParams = false;
}
