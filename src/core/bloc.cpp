#include "core/bloc.h"

#include <QMetaObject>

BlocBase::~BlocBase()
{
    *m_open = false;
}

void BlocBase::close()
{
    release();
    *m_open = false;
}

void BlocBase::dispatchLater(std::function<void()> run)
{
    // Queued on this object, so Qt drops the call when the object is destroyed first; the lifeline
    // drops it when the object was closed in between.
    QMetaObject::invokeMethod(
        this,
        [alive = lifeline(), run = std::move(run)] {
            if (alive)
                ErrorGuard::run("page handler", run);
        },
        Qt::QueuedConnection);
}

#include "moc_bloc.cpp"
