/*
 * Keeps what a user agent reports through its listener callbacks in plain lists that a test can
 * query afterwards. The callbacks append to these lists, and those for a re-INVITE or a refer then
 * pass it to an optional hook, so a test can answer while the callback is still running. The
 * queries further down only read the lists and tell calls apart by their id string, not by their
 * pointer.
 */
#pragma once

#include "olvex/sipua/user_agent.h"

#include <QList>
#include <QPointer>

// Records every report of a user agent, in order, for the tests to inspect.
struct UaRecorder : olvex::sipua::UaListener {
    struct CallReport {
        // Turns null when the call object is destroyed, so a report may outlive its call. The id
        // is stored beside it to keep lookups working then.
        QPointer<olvex::sipua::Call> call;
        QString callId;
        olvex::sipua::CallStateEvent event;
    };

    QList<std::pair<olvex::sipua::RegistrationState, QString>> registrations;
    QList<olvex::sipua::TransportState> transports;
    QList<CallReport> calls;
    QList<QString> reinviteOffers;
    QList<olvex::sipua::IncomingMessage> messages;
    std::function<void(olvex::sipua::ReinviteOffer &)> onReinvite; // none: accepted
    std::function<void(olvex::sipua::IncomingRefer &)> onRefer; // none: refused

    void registrationStateChanged(olvex::sipua::RegistrationState state, const QString &cause) override
    {
        registrations.append({ state, cause });
    }
    void transportStateChanged(olvex::sipua::TransportState state) override { transports.append(state); }
    void callStateChanged(olvex::sipua::Call *call, const olvex::sipua::CallStateEvent &event) override
    {
        calls.append({ call, call->id(), event });
        // The report is already in the list when the hook runs, so a hook may look it up.
        if (event.kind == olvex::sipua::CallStateKind::Refer && event.refer && onRefer)
            onRefer(*event.refer);
    }
    void onNewReinvite(olvex::sipua::Call *, olvex::sipua::ReinviteOffer &offer) override
    {
        // Saved before the hook runs, so the list holds the SDP as it was offered, whatever the
        // hook answers.
        reinviteOffers.append(offer.sdp());
        if (onReinvite)
            onReinvite(offer);
    }
    void onNewMessage(const olvex::sipua::IncomingMessage &message) override { messages.append(message); }

    int count(olvex::sipua::RegistrationState state) const
    {
        int n = 0;
        for (const auto &report : registrations)
            n += report.first == state ? 1 : 0;
        return n;
    }
    bool lastTransportIs(olvex::sipua::TransportState state) const
    {
        // last() must not be called on an empty list; no report yet counts as false.
        return !transports.isEmpty() && transports.last() == state;
    }
    QList<olvex::sipua::CallStateKind> kinds(const QString &callId) const
    {
        QList<olvex::sipua::CallStateKind> result;
        for (const CallReport &report : calls) {
            if (report.callId == callId)
                result.append(report.event.kind);
        }
        return result;
    }
    bool has(const QString &callId, olvex::sipua::CallStateKind kind) const
    {
        return kinds(callId).contains(kind);
    }
    // Searches from the newest report back, so of two reports of one kind the later is returned,
    // or null if there is none. The pointer leads into the list, and a further report can
    // invalidate it.
    const CallReport *last(const QString &callId, olvex::sipua::CallStateKind kind) const
    {
        for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
            if (it->callId == callId && it->event.kind == kind)
                return &*it;
        }
        return nullptr;
    }
    // The newest call this agent heard of.
    olvex::sipua::Call *newestCall() const { return calls.isEmpty() ? nullptr : calls.last().call.data(); }
};
