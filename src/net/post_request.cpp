/*
 * Builds a POST's address from the text and flags it is given. The environment is asked on each
 * path() call, not stored at construction.
 */
#include "net/post_request.h"

#include "core/constants.h"

PostRequest::PostRequest(QString url, QString contentType, bool needPublicParams, bool printLog, bool useOriginalUrl)
    : m_url(std::move(url))
{
    // The parameters hide the inherited members of the same names, so this-> is needed to reach
    // the members.
    this->contentType = std::move(contentType);
    this->needPublicParams = needPublicParams;
    this->printLog = printLog;
    this->useOriginalUrl = useOriginalUrl;
}

QString PostRequest::path() const
{
    if (useOriginalUrl)
        return m_url;
    return pathPrefix() + QLatin1Char('/') + m_url;
}

QString PostRequest::pathPrefix()
{
    return Constants::debugEnv() ? QStringLiteral("pixvane_test") : QStringLiteral("pixvane");
}
