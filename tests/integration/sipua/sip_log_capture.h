/*
 * Replaces the process's message handler while an instance lives, keeps the messages of one
 * category and passes the others to the handler found at construction. The handler is a plain
 * function that finds its instance through a static pointer, so there is room for one capture at a
 * time. A mutex guards the lines, as Qt may call the handler from several threads.
 */
#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the "olvex.sip" log (debug level on) so that tests can see what went over the wire.
class SipLogCapture {
public:
    SipLogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.sip.debug=true"));
        // Set before the handler is installed, which looks for the instance from its first message
        // on.
        s_instance = this;
        m_previous = qInstallMessageHandler(&SipLogCapture::handle);
    }
    ~SipLogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
    }
    QString text() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.join(QLatin1Char('\n'));
    }
    int countOf(const QString &needle) const { return int(text().count(needle)); }
    QStringList entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_instance && context.category && QByteArray(context.category) == "olvex.sip") {
            QMutexLocker lock(&s_instance->m_mutex);
            s_instance->m_lines.append(message);
            return;
        }
        if (s_instance && s_instance->m_previous)
            s_instance->m_previous(type, context, message);
    }

    static inline SipLogCapture *s_instance = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
