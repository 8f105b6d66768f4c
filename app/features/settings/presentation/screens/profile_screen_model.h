#pragma once

#include <QJsonValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace olvex {

class AuthController;

// The profile page: the signed-in user's record, the four editable fields (prefilled once,
// when the page opens), the save and the photo upload. Outcomes that arrive after the page
// closed are dropped.
class ProfileScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(QString name READ name NOTIFY userChanged)
    Q_PROPERTY(QString roleText READ roleText NOTIFY userChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY userChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY userChanged)
    Q_PROPERTY(bool hasTenant READ hasTenant NOTIFY userChanged)
    Q_PROPERTY(QString company READ company NOTIFY userChanged)
    Q_PROPERTY(QString domain READ domain NOTIFY userChanged)
    Q_PROPERTY(bool hasExtension READ hasExtension NOTIFY userChanged)
    Q_PROPERTY(QString extensionNumber READ extensionNumber NOTIFY userChanged)
    Q_PROPERTY(bool voicemailEnabled READ voicemailEnabled NOTIFY userChanged)
    Q_PROPERTY(bool dndEnabled READ dndEnabled NOTIFY userChanged)
    Q_PROPERTY(QString firstName MEMBER m_firstName NOTIFY fieldsChanged)
    Q_PROPERTY(QString lastName MEMBER m_lastName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY fieldsChanged)
    Q_PROPERTY(bool editing MEMBER m_editing NOTIFY flagsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY flagsChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY flagsChanged)
public:
    explicit ProfileScreenModel(QObject *parent = nullptr);

    bool hasUser() const;
    QString name() const;
    QString roleText() const;
    QString initials() const;
    QString avatarUrl() const;
    bool hasTenant() const;
    QString company() const;
    QString domain() const;
    bool hasExtension() const;
    QString extensionNumber() const;
    bool voicemailEnabled() const;
    bool dndEnabled() const;
    bool saving() const { return m_saving; }
    bool uploading() const { return m_uploading; }

    Q_INVOKABLE void save();
    // Opens the file dialog for one picture, then uploads it.
    Q_INVOKABLE void pickAndUploadAvatar();

signals:
    void userChanged();
    void fieldsChanged();
    void flagsChanged();
    // A text for the message bar.
    void message(const QString &text);

private:
    QCoro::Task<void> runSave();
    QCoro::Task<void> runUpload();
    void takeUploadedUser(const QJsonValue &data);

    AuthController &m_auth;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    QString m_phone;
    bool m_editing = false;
    bool m_saving = false;
    bool m_uploading = false;
};

} // namespace olvex
