#include "lasting_message.h"

namespace olvex {

const Provider<LastingMessage> lastingMessageProvider { QStringLiteral("lastingMessageProvider"),
    [](ProviderContainer &) { return makeProvided<LastingMessage>(nullptr); } };

LastingMessage::LastingMessage(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LastingMessage::changed);
}

LastingMessage *LastingMessage::create(QQmlEngine *, QJSEngine *)
{
    return &ProviderContainer::current().read(lastingMessageProvider);
}

void LastingMessage::show(const QString &text, Tone tone)
{
    m_text = text;
    m_tone = tone;
    m_timer.start(duration);
    emit changed();
}

void LastingMessage::hide()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    emit changed();
}

void LastingMessage::hostInPage(bool on)
{
    m_pageHosts = std::max(0, m_pageHosts + (on ? 1 : -1));
    emit changed();
}

} // namespace olvex
