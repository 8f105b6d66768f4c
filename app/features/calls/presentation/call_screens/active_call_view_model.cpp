/*
 * Drives the active-call screen from the SIP state: the call_screens rules pick the view and
 * texts, and button presses go on to the controller. All properties share the changed signal,
 * which is also emitted here when the elapsed time or the keypad and its echo change. The same
 * signal queues refresh, which leaves the screen when the state calls for it. session and second
 * pick the calls the getters describe, and remembered ids keep repeated clicks from acting twice.
 */
#include "active_call_view_model.h"

#include "call_screen_rules.h"

#include "features/sip/presentation/sip_controller.h"

namespace olvex {

namespace {

// One clock serves all instances; as a function-local static it is set up at first use.
std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

} // namespace

void ActiveCallViewModel::setClock(std::function<QDateTime()> now)
{
    // Passing an empty function restores the local clock, so a test can undo its own.
    clock() = now ? std::move(now) : [] { return QDateTime::currentDateTime(); };
}

ActiveCallViewModel::ActiveCallViewModel(QObject *parent)
    : CallScreenBase(parent)
    , m_messages(&ProviderContainer::current().read(lastingMessageProvider))
{
    // Where to go is decided on the state an engine step ends with, not on a step's way there
    // (a waiting call is shown first and given its second-call bar right after).
    connect(this, &CallScreenBase::changed, this, &ActiveCallViewModel::refresh, Qt::QueuedConnection);
    m_durationTimer.setInterval(1000);
    // The timer ticks all the time but acts only for a connected current session, so m_elapsed
    // keeps its last text after the call has ended.
    connect(&m_durationTimer, &QTimer::timeout, this, [this] {
        const auto &s = state().currentSession;
        if (s && s->connectedTime) {
            m_elapsed = call_screens::elapsedText(*s->connectedTime, clock()());
            emit changed();
        }
    });
    m_durationTimer.start();
    m_echoTimer.setSingleShot(true);
    m_echoTimer.setInterval(echoMs);
    connect(&m_echoTimer, &QTimer::timeout, this, [this] {
        m_dtmfDigits.clear();
        emit changed();
    });
    // The state may already call for leaving, with no further change to come, so one refresh is
    // queued to run after construction.
    QMetaObject::invokeMethod(this, &ActiveCallViewModel::refresh, Qt::QueuedConnection);
}

void ActiveCallViewModel::refresh()
{
    // "Calling … for consultation..." is over once the bar says why that call failed.
    if (const auto &failed = state().endedSecondCall; failed && failed->id != m_toldFailureId) {
        // Each failed call hides the message once; without the id, every later refresh would also
        // hide newer messages while this failure stays in the state.
        m_toldFailureId = failed->id;
        if (m_messages)
            m_messages->hide();
    }
    const auto where = call_screens::activeCallView(state());
    if (where == call_screens::ActiveCallView::Leave)
        leaveFor(QStringLiteral("/phone"));
    else if (where == call_screens::ActiveCallView::Answer)
        leaveFor(QStringLiteral("/incoming-call"));
}

const CallSession &ActiveCallViewModel::session() const
{
    // A blank session stands in when no call is known, so the getters can read it without a null
    // test.
    static const CallSession none;
    if (state().currentSession)
        return *state().currentSession;
    return state().endedCall ? *state().endedCall : none;
}

const CallSession *ActiveCallViewModel::second() const
{
    // A consultation call that is still alive comes before a failed one, and an ended one is
    // passed over. The result may thus be a call that is over, which is why secondEndable tests
    // the status.
    const auto &consult = state().consultSession;
    if (consult && consult->status != CallStatus::Ended)
        return &*consult;
    return state().endedSecondCall ? &*state().endedSecondCall : nullptr;
}

ActiveCallViewModel::View ActiveCallViewModel::view() const
{
    switch (call_screens::activeCallView(state())) {
    case call_screens::ActiveCallView::Connecting:
        return View::Connecting;
    case call_screens::ActiveCallView::Call:
        return View::Call;
    case call_screens::ActiveCallView::Ended:
        return View::Ended;
    // refresh navigates away in both cases; Leaving covers the time until then.
    case call_screens::ActiveCallView::Leave:
    case call_screens::ActiveCallView::Answer:
        break;
    }
    return View::Leaving;
}

QColor ActiveCallViewModel::background() const
{
    return call_screens::callBackground(session().status);
}
QString ActiveCallViewModel::title() const
{
    return call_screens::callerTitle(session());
}
QString ActiveCallViewModel::subtitle() const
{
    return call_screens::callerSubtitle(session());
}
QString ActiveCallViewModel::initials() const
{
    return call_screens::callerInitials(session());
}
QString ActiveCallViewModel::statusLine() const
{
    return call_screens::statusLine(session(), m_elapsed, state().status != SipConnectionStatus::Registered);
}
QString ActiveCallViewModel::endReason() const
{
    return view() == View::Ended ? session().endReasonText() : QString();
}
QString ActiveCallViewModel::muteIcon() const
{
    return call_screens::muteIcon(muted());
}
QString ActiveCallViewModel::speakerIcon() const
{
    return call_screens::speakerIcon(speakerOn());
}
QString ActiveCallViewModel::holdLabel() const
{
    return call_screens::holdLabel(onHold());
}
QString ActiveCallViewModel::holdIcon() const
{
    return call_screens::holdIcon(onHold());
}
QString ActiveCallViewModel::conferenceTitle() const
{
    return call_screens::conferenceTitle(state());
}

bool ActiveCallViewModel::hasSecondCall() const
{
    return second() != nullptr;
}
QString ActiveCallViewModel::secondTitle() const
{
    return second() ? call_screens::callerTitle(*second()) : QString();
}
QString ActiveCallViewModel::secondStatus() const
{
    return second() ? call_screens::secondCallStatus(*second()) : QString();
}
bool ActiveCallViewModel::secondEndable() const
{
    return second() && second()->status != CallStatus::Ended;
}
QString ActiveCallViewModel::secondEndLabel() const
{
    return second() ? call_screens::secondCallEndLabel(*second()) : QString();
}
bool ActiveCallViewModel::secondAnswerable() const
{
    // The state can still say Ringing after answerSecond, so the remembered id rules out a second
    // answer.
    const CallSession *s = second();
    return s && s->direction == CallDirection::Inbound && s->status == CallStatus::Ringing
        && s->id != m_answeredId;
}

void ActiveCallViewModel::toggleMute()
{
    controller().toggleMute();
}
void ActiveCallViewModel::toggleSpeaker()
{
    controller().startToggleSpeaker();
}
void ActiveCallViewModel::toggleHold()
{
    controller().toggleHold();
}

void ActiveCallViewModel::toggleKeypad()
{
    m_showKeypad = !m_showKeypad;
    // Closing the keypad drops the echo at once instead of leaving it to the timer.
    if (!m_showKeypad)
        m_dtmfDigits.clear();
    emit changed();
}

void ActiveCallViewModel::pressDtmf(const QString &digit)
{
    controller().sendDtmf(digit);
    // The echo grows whether or not the digit could be sent.
    m_dtmfDigits += digit;
    // Restarts a running timer: digits pressed at 0 s and 2 s both vanish at 5 s.
    m_echoTimer.start();
    emit changed();
}

void ActiveCallViewModel::hangupOnce(const QString &id, const QString &source)
{
    if (id.isEmpty() || id == m_hungUpId)
        return;
    // The id is remembered only when the controller reports success, so a hangup that did not go
    // through can be tried again.
    if (controller().hangupCall(id, source))
        m_hungUpId = id;
}

void ActiveCallViewModel::hangup()
{
    hangupOnce(session().id, QStringLiteral("active_call_button"));
}

void ActiveCallViewModel::answerSecond()
{
    if (!secondAnswerable())
        return;
    // Stored before the controller is called, so a repeated call finds secondAnswerable false even
    // while answerCall is still running.
    m_answeredId = second()->id;
    controller().answerCall(m_answeredId);
}

void ActiveCallViewModel::hangupSecond()
{
    // A failed call may still be shown in the bar, and it must not be hung up, hence the
    // secondEndable test.
    if (const CallSession *s = secondEndable() ? second() : nullptr)
        hangupOnce(s->id, QStringLiteral("attended_transfer_bar"));
}

} // namespace olvex
