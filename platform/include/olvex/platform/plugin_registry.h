#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace olvex::platform {

// Raised by a plug-in whose service failed or does not exist on this platform.
class PluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static PluginError notAvailable(const QString &plugin)
    {
        return PluginError((plugin + QStringLiteral(": not available on this platform")).toStdString());
    }
};

// Base of every plug-in interface. Each interface names itself with a static
// `pluginName`, the key under which the host registers its implementation.
class Plugin {
public:
    virtual ~Plugin() = default;
};

// Holds the native halves of the platform plug-ins by name, in registration order.
// The host fills it before the application logic starts; tests fill it with their own.
class PluginRegistry {
public:
    template <class Interface> void registerPlugin(std::shared_ptr<Interface> plugin)
    {
        const QString name = QString::fromLatin1(Interface::pluginName);
        if (!m_plugins.contains(name))
            m_order.append(name);
        m_plugins[name] = std::move(plugin);
    }

    // The registered implementation, or nullptr when none was registered.
    template <class Interface> Interface *get() const
    {
        auto it = m_plugins.find(QString::fromLatin1(Interface::pluginName));
        return it == m_plugins.end() ? nullptr : static_cast<Interface *>(it->second.get());
    }

    // Like get(), but a missing plug-in is a PluginError.
    template <class Interface> Interface &require() const
    {
        if (auto *p = get<Interface>())
            return *p;
        throw PluginError::notAvailable(QString::fromLatin1(Interface::pluginName));
    }

    QStringList names() const { return m_order; }

private:
    std::map<QString, std::shared_ptr<Plugin>> m_plugins;
    QStringList m_order;
};

} // namespace olvex::platform
