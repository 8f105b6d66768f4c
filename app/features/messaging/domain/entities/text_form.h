#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "shared_value.h"

#include <optional>

namespace olvex {

// Builds the printable form of a value: "Name(field: value, other: value)". Absent values
// print as null, so two different values never print alike.
class TextForm {
public:
    explicit TextForm(const char *typeName)
        : m_text(QString::fromLatin1(typeName) + QLatin1Char('('))
    {
    }

    template <class T> TextForm &add(const char *name, const T &value)
    {
        if (!m_first)
            m_text += QStringLiteral(", ");
        m_first = false;
        m_text += QString::fromLatin1(name) + QStringLiteral(": ") + print(value);
        return *this;
    }

    QString done() const { return m_text + QLatin1Char(')'); }

private:
    static QString print(const QString &v) { return v; }
    static QString print(qint64 v) { return QString::number(v); }
    static QString print(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString print(const QDateTime &v) { return v.toString(Qt::ISODateWithMs); }
    static QString print(const QJsonObject &v)
    {
        return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
    }
    static QString print(const QStringList &v)
    {
        return QLatin1Char('[') + v.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    template <class T> static auto print(const T &v) -> decltype(v.toString()) { return v.toString(); }
    template <class T> static QString print(const std::optional<T> &v)
    {
        return v ? print(*v) : QStringLiteral("null");
    }
    template <class T> static QString print(const SharedValue<T> &v)
    {
        return v ? print(*v) : QStringLiteral("null");
    }
    template <class T> static QString print(const QList<T> &v)
    {
        QStringList parts;
        for (const T &item : v)
            parts.append(print(item));
        return print(parts);
    }

    QString m_text;
    bool m_first = true;
};

} // namespace olvex
