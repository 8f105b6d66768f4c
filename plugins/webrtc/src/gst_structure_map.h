#pragma once

#include <QVariantMap>

#include <gst/gst.h>

namespace olvex::webrtc {

// The scalar fields of a structure (numbers, booleans, strings, enums as their nick);
// nested values are left out.
QVariantMap structureToMap(const GstStructure *s);

} // namespace olvex::webrtc
