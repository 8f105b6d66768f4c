#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QStringList>

// The debug lines of the telephone (engine, controller, quality), which release builds keep quiet.
class LogCapture {
public:
    LogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*=false\nolvex.sip.engine.debug=true\nolvex.sip.controller.debug=true\n"
                                                        "olvex.sip.quality.debug=true\nolvex.http.info=false"));
        s_instance = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    int countOf(const QString &needle) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QString &line : m_lines)
            n += line.contains(needle) ? 1 : 0;
        return n;
    }
    QStringList lines() const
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
        if (LogCapture *self = s_instance) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(message);
        }
        if (type != QtDebugMsg && s_instance && s_instance->m_previous)
            s_instance->m_previous(type, context, message);
    }

    static inline LogCapture *s_instance = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
