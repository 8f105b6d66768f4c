#include "gst_structure_map.h"

namespace olvex::webrtc {

namespace {

QVariant toVariant(const GValue *value)
{
    switch (G_TYPE_FUNDAMENTAL(G_VALUE_TYPE(value))) {
    case G_TYPE_INT:
        return g_value_get_int(value);
    case G_TYPE_UINT:
        return g_value_get_uint(value);
    case G_TYPE_INT64:
        return qint64(g_value_get_int64(value));
    case G_TYPE_UINT64:
        return quint64(g_value_get_uint64(value));
    case G_TYPE_DOUBLE:
        return g_value_get_double(value);
    case G_TYPE_BOOLEAN:
        return bool(g_value_get_boolean(value));
    case G_TYPE_STRING:
        return QString::fromUtf8(g_value_get_string(value));
    case G_TYPE_ENUM: {
        GEnumClass *enumClass = G_ENUM_CLASS(g_type_class_peek(G_VALUE_TYPE(value)));
        const GEnumValue *entry = enumClass ? g_enum_get_value(enumClass, g_value_get_enum(value)) : nullptr;
        return entry ? QVariant(QString::fromLatin1(entry->value_nick)) : QVariant();
    }
    default:
        return {};
    }
}

} // namespace

QVariantMap structureToMap(const GstStructure *s)
{
    QVariantMap map;
    const int n = gst_structure_n_fields(s);
    for (int i = 0; i < n; ++i) {
        const char *name = gst_structure_nth_field_name(s, i);
        const QVariant v = toVariant(gst_structure_get_value(s, name));
        if (v.isValid())
            map.insert(QString::fromLatin1(name), v);
    }
    return map;
}

} // namespace olvex::webrtc
