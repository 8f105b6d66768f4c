#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// A file the user picked or dropped, held in memory.
class AppFile {
    Q_GADGET
    QML_VALUE_TYPE(appFile)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(qint64 size READ size CONSTANT)
    Q_PROPERTY(QString extension READ extension CONSTANT)
public:
    AppFile() = default;
    AppFile(QByteArray bytes, QString name, qint64 size);

    const QByteArray &bytes() const { return m_bytes; }
    const QString &name() const { return m_name; }
    qint64 size() const { return m_size; }
    QCoro::Task<qint64> getSize() const;
    // After the last ".", lower-cased; the whole name lower-cased when it has no ".".
    QString extension() const;

    // The same file, not merely the same content: copies share their bytes, so equal files
    // are told apart without reading up to 10 MB each time a state is compared.
    bool operator==(const AppFile &other) const
    {
        return m_bytes.constData() == other.m_bytes.constData() && m_bytes.size() == other.m_bytes.size()
            && m_name == other.m_name && m_size == other.m_size;
    }

private:
    QByteArray m_bytes;
    QString m_name;
    qint64 m_size = 0;
};

} // namespace olvex
