#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QQmlApplicationEngine;

namespace olvex::runner {

// The application's identity on the desktop: its session-bus name, and the name of its desktop
// entry, icon and metainfo.
inline constexpr const char *appId = "com.olvex.Olvex";
inline constexpr const char *instancePath = "/com/olvex/Olvex";

// One application per session bus and configuration: the first start owns the bus name and
// opens the locations that later starts hand it; a later start forwards its location (none:
// it only asks for the window) and ends. Runs against another environment file (a local
// stack) take a name of their own, so that they can run side by side.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.olvex.Olvex")

public:
    enum class Role {
        First, // owns the name: locations from later starts arrive here
        Forwarded, // the running instance took the location: end this start
        Alone, // no session bus, or an owner that does not answer: run without
    };

    // The bus name for the environment file the application reads ("" for the packaged one).
    static QString busName(const QString &environmentFile);

    Role claimOrForward(const std::optional<QString> &location);

    // Where received locations go once the application can open them; those received before
    // are handed over now (the last one only).
    void deliverTo(std::function<void(const QString &location)> open);

public slots:
    // An empty location only brings the window forward. Anything that is not a location of
    // the application is passed over.
    Q_SCRIPTABLE void OpenLocation(const QString &location);

private:
    std::function<void(const QString &)> m_open;
    std::optional<QString> m_pending;
};

// Opens a forwarded location in the started application and brings its window forward.
void showForwarded(QQmlApplicationEngine &engine, const QString &location);

} // namespace olvex::runner
