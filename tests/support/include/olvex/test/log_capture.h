#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace olvex::testing {

// Keeps the log lines written while it lives. `rules` turns on what release builds keep quiet
// (QLoggingCategory filter rules); with `category`, only that category's lines are kept. Kept
// debug lines are not printed; everything else goes on to the previous handler.
class LogCapture {
public:
    explicit LogCapture(const QString &rules, QByteArray category = {})
        : m_category(std::move(category))
    {
        QLoggingCategory::setFilterRules(rules);
        s_instance = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QString text() const { return lines().join(QLatin1Char('\n')); }
    // How often `needle` occurs in everything kept.
    int countOf(const QString &needle) const { return int(text().count(needle)); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *self = s_instance;
        const bool kept
            = self && (self->m_category.isEmpty() || self->m_category == QByteArrayView(context.category));
        if (kept) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(message);
        }
        if ((!kept || type != QtDebugMsg) && self && self->m_previous)
            self->m_previous(type, context, message);
    }

    static inline LogCapture *s_instance = nullptr;
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// The SIP wire log: what went over the WebSocket.
struct SipWireCapture : LogCapture {
    SipWireCapture()
        : LogCapture(QStringLiteral("olvex.sip.debug=true"), "olvex.sip")
    {
    }
    // How many `method` requests went out.
    int sent(const QString &method) const
    {
        int count = 0;
        for (const QString &entry : lines()) {
            const QString startLine = entry.section(QLatin1Char('\n'), 1, 1).trimmed();
            count += entry.startsWith(QLatin1String("Sending:"))
                    && startLine.startsWith(method + QLatin1Char(' '))
                ? 1
                : 0;
        }
        return count;
    }
};

} // namespace olvex::testing
