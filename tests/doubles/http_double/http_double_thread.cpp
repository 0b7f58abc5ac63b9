/*
 * Runs the double inside run() on its own thread: the constructor blocks on m_ready, which run()
 * releases once m_server and m_baseUrl are set, so both can be read afterwards without a lock.
 */
#include "http_double_thread.h"

#include <QMetaObject>

HttpDoubleThread::HttpDoubleThread(Setup setup)
    : m_setup(std::move(setup))
{
    start();
    m_ready.acquire();
}

HttpDoubleThread::~HttpDoubleThread()
{
    quit();
    wait();
}

QString HttpDoubleThread::baseUrl() const
{
    return m_baseUrl;
}

void HttpDoubleThread::onDouble(const std::function<void(HttpDoubleServer &)> &work)
{
    QMetaObject::invokeMethod(m_server, [server = m_server, &work] { work(*server); }, Qt::BlockingQueuedConnection);
}

void HttpDoubleThread::run()
{
    HttpDoubleServer server;
    m_setup(server);
    server.listen();
    m_server = &server;
    m_baseUrl = server.baseUrl();
    m_ready.release();
    exec();
}
