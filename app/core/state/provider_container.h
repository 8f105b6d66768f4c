#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>

namespace olvex {

class ProviderContainer;

// A named, lazily created slot of the container. Declare one per service:
//   inline const Provider<ApiClient> apiClientProvider{"apiClientProvider", [](ProviderContainer &c) {...}};
template <class T>
class Provider {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer &)>;
    Provider(QString name, Factory factory)
        : m_name(std::move(name))
        , m_factory(std::move(factory))
    {
    }
    const QString &name() const { return m_name; }
    std::shared_ptr<T> create(ProviderContainer &c) const { return m_factory(c); }

private:
    QString m_name;
    Factory m_factory;
};

// Providers keyed by value (one instance per key); Key needs operator<.
template <class T, class Key>
class ProviderFamily {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer &, const Key &)>;
    ProviderFamily(QString name, Factory factory)
        : m_name(std::move(name))
        , m_factory(std::move(factory))
    {
    }
    const QString &name() const { return m_name; }
    std::shared_ptr<T> create(ProviderContainer &c, const Key &key) const { return m_factory(c, key); }

private:
    QString m_name;
    Factory m_factory;
};

// Makes a provider's value. QObjects are deleted with deleteLater, so that a view or a
// queued signal still holding one when the provider is invalidated never sees a dead object,
// and they stay owned by C++ when handed to QML.
template <class T, class... Args>
std::shared_ptr<T> makeProvided(Args &&...args)
{
    if constexpr (std::is_base_of_v<QObject, T>) {
        auto *object = new T(std::forward<Args>(args)...);
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return std::shared_ptr<T>(object, [](T *p) { p->deleteLater(); });
    } else {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }
}

// The one registry of services, clients, repositories and controllers of a run.
class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    // The container of this run (set by start-up; tests set their own).
    static ProviderContainer &current();
    static void setCurrent(ProviderContainer *container);

    template <class T>
    T &read(const Provider<T> &provider)
    {
        return *readShared(provider);
    }

    template <class T>
    std::shared_ptr<T> readShared(const Provider<T> &provider)
    {
        auto it = m_instances.find(provider.name());
        if (it != m_instances.end())
            return std::static_pointer_cast<T>(it->second);
        std::shared_ptr<T> value = provider.create(*this);
        m_instances.emplace(provider.name(), value);
        return value;
    }

    template <class T, class Key>
    T &read(const ProviderFamily<T, Key> &family, const Key &key)
    {
        auto &slot = m_families[family.name()];
        if (!slot)
            slot = std::make_shared<FamilySlot<T, Key>>();
        auto &members = static_cast<FamilySlot<T, Key> &>(*slot).members;
        auto it = members.find(key);
        if (it == members.end())
            it = members.emplace(key, family.create(*this, key)).first;
        return *it->second;
    }

    template <class T>
    bool exists(const Provider<T> &provider) const
    {
        return m_instances.contains(provider.name());
    }

    // Drops the instance; the next read builds a fresh one.
    template <class T>
    void invalidate(const Provider<T> &provider)
    {
        dropInstance(provider.name());
    }

    // Drops every member of the family.
    template <class T, class Key>
    void invalidate(const ProviderFamily<T, Key> &family)
    {
        if (m_families.erase(family.name()) > 0)
            emit invalidated(family.name());
    }

signals:
    void invalidated(const QString &name);

private:
    struct FamilyBase {
        virtual ~FamilyBase() = default;
    };
    template <class T, class Key>
    struct FamilySlot : FamilyBase {
        std::map<Key, std::shared_ptr<T>> members;
    };

    void dropInstance(const QString &name);

    std::map<QString, std::shared_ptr<void>> m_instances;
    std::map<QString, std::shared_ptr<FamilyBase>> m_families;
};

} // namespace olvex
