#pragma once

#include <QVariant>

namespace olvex {

// The sink of a call's local or remote media stream. Audio plays through the media stack itself;
// the renderer only tracks which stream is the current source.
class MediaRenderer {
public:
    void initialize() { m_initialized = true; }
    void setSource(const QVariant &stream) { m_source = stream; }
    QVariant source() const { return m_source; }
    bool isInitialized() const { return m_initialized; }
    void release()
    {
        m_source.clear();
        m_initialized = false;
    }

private:
    QVariant m_source;
    bool m_initialized = false;
};

} // namespace olvex
