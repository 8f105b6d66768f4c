#pragma once

#include <QByteArray>
#include <QFile>

namespace olvex::testing {

// How much more memory the process held at its peak while it lived than when it was made
// (Linux: the peak is reset through /proc/self/clear_refs, read back as VmHWM).
class PeakMemory {
public:
    PeakMemory()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        m_start = field("VmRSS:");
    }
    qint64 growth() const { return field("VmHWM:") - m_start; }

private:
    // A "Name:   1234 kB" line of /proc/self/status, in bytes.
    static qint64 field(const QByteArray &name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }
    qint64 m_start = 0;
};

} // namespace olvex::testing
