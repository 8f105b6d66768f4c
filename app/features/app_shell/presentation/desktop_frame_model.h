#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace olvex {

class AuthController;

// The initials of a display name for the user menu: the first letters of its first two
// words, or the first character when it has one word; upper-cased.
QString initialsOf(const QString &name);

// What the top bar shows of the signed-in user: the company as title, and the user menu's
// name, photo or initials and extension line.
class DesktopFrameModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    // The address of the user's photo; empty without one (the initials stand then).
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    // "Ext: " and the number, or empty without an extension number.
    Q_PROPERTY(QString extensionText READ extensionText NOTIFY changed)

public:
    explicit DesktopFrameModel(QObject *parent = nullptr);

    QString title() const;
    QString userName() const;
    QString initials() const { return initialsOf(userName()); }
    QString avatarUrl() const;
    QString extensionText() const;

    // Signs out at once, without waiting; the sign-in gate then shows the sign-in page.
    Q_INVOKABLE void signOut();

signals:
    void changed();

private:
    AuthController &m_auth;
};

} // namespace olvex
