#include "page_incubation.h"

#include <QQmlEngine>
#include <QTimer>

namespace olvex {

namespace {

// Measured at sign-in: shorter slices keep the turns shorter but build the shell for longer, and
// the dial card waits; longer ones hold back the registration's replies.
constexpr int sliceMs = 16;

} // namespace

PageIncubation::PageIncubation(QQmlEngine &engine)
    : QObject(&engine)
{
}

void PageIncubation::install(QQmlEngine &engine)
{
    engine.setIncubationController(new PageIncubation(engine));
}

void PageIncubation::incubatingObjectCountChanged(int count)
{
    if (count > 0)
        schedule();
}

void PageIncubation::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // A timer, not a posted call: posted calls run before the event loop's zero timers and
    // would hold them back for the whole build.
    QTimer::singleShot(0, this, &PageIncubation::slice);
}

void PageIncubation::slice()
{
    m_scheduled = false;
    incubateFor(sliceMs);
    if (incubatingObjectCount() > 0)
        schedule();
}

} // namespace olvex
