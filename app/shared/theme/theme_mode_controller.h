#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace olvex {

// The persisted theme mode (light, dark or follow the system) and the resolved appearance.
class ThemeModeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ThemeMode)
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
public:
    enum class Mode { Light, Dark, System };
    Q_ENUM(Mode)

    static constexpr const char *preferenceKey = "theme_mode";

    explicit ThemeModeController(std::optional<Mode> saved, QObject *parent = nullptr);
    static ThemeModeController *create(QQmlEngine *, QJSEngine *);

    // The saved mode; none when nothing (or nothing readable) was saved.
    static std::optional<Mode> loadSaved();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isDark() const;
    void setSystemDark(bool dark);
    // Asks the desktop once (within the plug-in's short bound); until then the system counts
    // as light. Later changes of the desktop are followed from then on.
    QCoro::Task<void> readSystemAppearance();

signals:
    void modeChanged();
    void darkChanged();

private:
    Mode m_mode;
    bool m_systemDark = false;
};

extern const Provider<ThemeModeController> themeModeProvider;

} // namespace olvex
