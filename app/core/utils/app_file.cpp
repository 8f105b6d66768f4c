/*
 * Keeps a picked file's content, name and stated size together; the size is stored as passed in,
 * not measured from the bytes.
 */
#include "app_file.h"

namespace olvex {

AppFile::AppFile(QByteArray bytes, QString name, qint64 size)
    : m_bytes(std::move(bytes))
    , m_name(std::move(name))
    , m_size(size)
{
}

QCoro::Task<qint64> AppFile::getSize() const
{
    co_return m_size;
}

QString AppFile::extension() const
{
    // Only the last dot counts: "a.tar.GZ" gives "gz", and a name ending in a dot gives an empty
    // string.
    const qsizetype dot = m_name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? m_name : m_name.mid(dot + 1)).toLower();
}

} // namespace olvex
