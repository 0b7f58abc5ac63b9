/*
 * Sets a request up to fetch its URL as given, without common parameters and with one hour for the
 * whole transfer.
 */
#include "net/download_request.h"

DownloadRequest::DownloadRequest(QString url, QString downloadPath)
    : m_url(std::move(url))
    , m_downloadPath(std::move(downloadPath))
{
    useOriginalUrl = true;
    needPublicParams = false;
    overallTimeout = overallTimeoutMs;
}
