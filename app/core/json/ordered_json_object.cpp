#include "ordered_json_object.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace olvex {

namespace {
// QJsonDocument writes containers only: a value is written as the inside of a one-element list.
QByteArray valueText(const QJsonValue &value)
{
    const QByteArray list = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}
} // namespace

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray text = "{";
    for (const auto &[key, value] : members) {
        if (text.size() > 1)
            text += ',';
        text += valueText(key) + ':' + valueText(value);
    }
    return text + '}';
}

QJsonObject OrderedJsonObject::toObject() const
{
    QJsonObject object;
    for (const auto &[key, value] : members)
        object.insert(key, value);
    return object;
}

} // namespace olvex
