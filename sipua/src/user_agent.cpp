/*
 * Forwards public calls to the UaCore it owns, which holds the state and does the work. The one
 * decision made here is who deletes that core at the end.
 */
#include "olvex/sipua/user_agent.h"

#include "ua_core.h"

namespace olvex::sipua {

UserAgent::UserAgent(std::shared_ptr<MediaSessionFactory> media, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<UaCore>(std::move(media)))
{
}

UserAgent::~UserAgent()
{
    // On true the core deletes itself later, so the unique_ptr must let go of it or it would be
    // deleted twice. On false it is deleted here with the agent.
    if (d->finishStopInBackground())
        d.release();
}

void UserAgent::addListener(UaListener *listener)
{
    d->addListener(listener);
}

void UserAgent::removeListener(UaListener *listener)
{
    d->removeListener(listener);
}

void UserAgent::start(const UaSettings &settings)
{
    d->start(settings);
}

void UserAgent::stop()
{
    d->stop();
}

void UserAgent::registerAgain()
{
    d->registerAgain();
}

bool UserAgent::isRegistered() const
{
    return d->isRegistered();
}

TransportState UserAgent::transportState() const
{
    return d->transportState();
}

QList<QSslError> UserAgent::certificateErrors() const
{
    return d->certificateErrors();
}

Call *UserAgent::call(const SipAddress &target, const CallOptions &options)
{
    return d->placeCall(target, options);
}

} // namespace olvex::sipua
