#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace olvex {

class AuthController;
class DndNotifier;
class SettingsController;
class SipController;
class ThemeModeController;

// What the settings page shows and does. Made by the page and gone with it, so outcomes that
// arrive after the page closed find no model and change nothing.
class SettingsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString extensionBadge READ extensionBadge NOTIFY changed)
    Q_PROPERTY(QString connectionText READ connectionText NOTIFY changed)
    Q_PROPERTY(QString connectionTone READ connectionTone NOTIFY changed)
    Q_PROPERTY(QString connectionIcon READ connectionIcon NOTIFY changed)
    Q_PROPERTY(bool canReconnect READ canReconnect NOTIFY changed)
    Q_PROPERTY(QString ringtoneText READ ringtoneText NOTIFY changed)
    Q_PROPERTY(bool autoAnswer READ autoAnswer NOTIFY changed)
    Q_PROPERTY(bool push READ push NOTIFY changed)
    Q_PROPERTY(bool sound READ sound NOTIFY changed)
    Q_PROPERTY(bool vibration READ vibration NOTIFY changed)
    Q_PROPERTY(bool dndLoading READ dndLoading NOTIFY changed)
    Q_PROPERTY(bool dndFailed READ dndFailed NOTIFY changed)
    Q_PROPERTY(bool dnd READ dnd NOTIFY changed)
    Q_PROPERTY(QString themeName READ themeName NOTIFY changed)
    Q_PROPERTY(int themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(bool changingPassword READ changingPassword NOTIFY changed)
public:
    explicit SettingsScreenModel(QObject *parent = nullptr);

    bool hasUser() const;
    QString userName() const;
    QString userEmail() const;
    QString initials() const;
    QString avatarUrl() const;
    QString extensionBadge() const;
    QString connectionText() const;
    QString connectionTone() const;
    QString connectionIcon() const;
    bool canReconnect() const;
    QString ringtoneText() const;
    bool autoAnswer() const;
    bool push() const;
    bool sound() const;
    bool vibration() const;
    bool dndLoading() const;
    bool dndFailed() const;
    bool dnd() const;
    QString themeName() const;
    int themeMode() const;
    QString versionText() const { return m_version; }
    bool changingPassword() const { return m_changingPassword; }

    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void setAutoAnswer(bool on);
    Q_INVOKABLE void setPush(bool on);
    Q_INVOKABLE void setSound(bool on);
    Q_INVOKABLE void setVibration(bool on);
    Q_INVOKABLE void setDnd(bool on);
    // 0 light, 1 dark, 2 system.
    Q_INVOKABLE void setThemeMode(int mode);
    // One change at a time; the outcome arrives as passwordChanged.
    Q_INVOKABLE void changePassword(
        const QString &current, const QString &password, const QString &confirmation);
    Q_INVOKABLE void signOut();

signals:
    void changed();
    void passwordChanged(bool success);

private:
    QCoro::Task<void> runReconnect();
    QCoro::Task<void> runPreferenceChange(QJsonObject partial);
    QCoro::Task<void> runPasswordChange(QString current, QString password, QString confirmation);
    QCoro::Task<void> runDndChange(bool on);

    AuthController &m_auth;
    SipController &m_sip;
    SettingsController &m_settings;
    DndNotifier &m_dnd;
    ThemeModeController &m_theme;
    QString m_version = QStringLiteral("1.0.0");
    bool m_changingPassword = false;
};

} // namespace olvex
