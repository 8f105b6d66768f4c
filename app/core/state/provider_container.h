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
// The name is the slot's identity and must be unique. The factory runs inside the first read, on the
// reader's stack: it may read other providers (never its own) and must neither block nor await; work
// that takes time starts from the value afterwards.
template <class T> class Provider {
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

// Providers keyed by value (one instance per key, e.g. one timeline per conversation); Key needs
// operator<. Members are built on their first read and dropped only all together.
template <class T, class Key> class ProviderFamily {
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
template <class T, class... Args> std::shared_ptr<T> makeProvided(Args &&...args)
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
//
// Lifetime: a value is built on its first read and lives until its provider is invalidated or the
// container goes (it belongs to the QML engine, so at exit). Invalidating drops the container's
// reference and emits `invalidated`; the value is disposed when its last holder lets go (a QObject
// by deleteLater, see makeProvided), and the next read builds a fresh one.
// Sign-out resets the signed-in user's providers in a fixed order after the server and the keychain
// are done with (features/app_shell/sign_out/app_sign_out_steps.cpp); a provider of per-user state
// belongs in that list. Clients, storage and the theme are never reset and live for the whole run.
// A value that must clean up when dropped (withdraw a registration), or that is built from another
// provider's value, connects to `invalidated` and acts on its own name or on that other one's.
// Writing: the container only builds and drops values. A value's state changes only through its
// own operations (a notifier's setState is its own); other code calls those operations.
// Threading: the UI thread only, for the container and for every value in it. Work elsewhere
// (a pool thread, the media plug-in's threads) reports back through queued signals or awaited
// futures.
// Reading from a view model: read at construction, from current() for QML-created types, and follow
// the value's change signal. A reader that can outlive a reset keeps a QPointer or a readShared
// pointer (a reference from read() dangles once the dropped value is deleted); one that must follow
// the fresh value re-reads on `invalidated`.
class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    // The container of this run (set by start-up; tests set their own).
    static ProviderContainer &current();
    static void setCurrent(ProviderContainer *container);

    // The value, built now if it does not exist. The reference is valid until the provider is reset.
    template <class T> T &read(const Provider<T> &provider) { return *readShared(provider); }

    // The value, shared: it outlives a reset for as long as this pointer is held.
    template <class T> std::shared_ptr<T> readShared(const Provider<T> &provider)
    {
        auto it = m_instances.find(provider.name());
        if (it != m_instances.end())
            return std::static_pointer_cast<T>(it->second);
        std::shared_ptr<T> value = provider.create(*this);
        m_instances.emplace(provider.name(), value);
        return value;
    }

    template <class T, class Key> T &read(const ProviderFamily<T, Key> &family, const Key &key)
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

    // Whether the value was built; builds nothing (e.g. sign-out need not start the telephone to stop it).
    template <class T> bool exists(const Provider<T> &provider) const
    {
        return m_instances.contains(provider.name());
    }

    // Drops the instance; the next read builds a fresh one.
    template <class T> void invalidate(const Provider<T> &provider) { dropInstance(provider.name()); }

    // Drops every member of the family.
    template <class T, class Key> void invalidate(const ProviderFamily<T, Key> &family)
    {
        if (m_families.erase(family.name()) > 0)
            emit invalidated(family.name());
    }

signals:
    // A provider or a family was dropped, by its name. A provider's old value is still held while
    // this runs, so that a listener can detach from it.
    void invalidated(const QString &name);

private:
    struct FamilyBase {
        virtual ~FamilyBase() = default;
    };
    template <class T, class Key> struct FamilySlot : FamilyBase {
        std::map<Key, std::shared_ptr<T>> members;
    };

    void dropInstance(const QString &name);

    std::map<QString, std::shared_ptr<void>> m_instances;
    std::map<QString, std::shared_ptr<FamilyBase>> m_families;
};

} // namespace olvex
