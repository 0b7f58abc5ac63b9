#include "core/bloc.h"

#include <QMetaObject>
#include <QPointer>

void BlocBase::close()
{
    release();
    m_closed = true;
}

void BlocBase::dispatchLater(std::function<void()> run)
{
    QPointer<BlocBase> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, run = std::move(run)] {
            if (self && !self->m_closed)
                ErrorGuard::run("page handler", run);
        },
        Qt::QueuedConnection);
}
