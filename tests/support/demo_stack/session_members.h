#pragma once

#include <QDir>
#include <QFile>
#include <QList>

#include <csignal>

namespace olvex::demo {

// Every live process of a session (the stack runs in one of its own, as scripts/run starts it).
inline QList<qint64> sessionMembers(qint64 session)
{
    QList<qint64> members;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (entry.toLongLong() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp session ...; comm may hold blanks, so split after its ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields[0] != "Z" && fields[3].toLongLong() == session)
            members.append(entry.toLongLong());
    }
    return members;
}

// Kills what is left of a stack after a failed check. By session, not process group: Kamailio
// puts itself in a group of its own.
inline void killSession(qint64 session)
{
    for (qint64 pid : sessionMembers(session))
        ::kill(pid_t(pid), SIGKILL);
}

} // namespace olvex::demo
