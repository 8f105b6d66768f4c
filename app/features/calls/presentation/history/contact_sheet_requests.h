#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace olvex {

// Where the history views hand over to the address book's sheets: the one place that opens
// a contact's detail or the create form for a caller. The address book connects to these.
class ContactSheetRequests : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ContactSheets)
    QML_SINGLETON
public:
    static ContactSheetRequests &instance();
    static ContactSheetRequests *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void showContactDetail(qint64 contactId) { emit contactDetailRequested(contactId); }
    // `name` may be empty; once a contact was created, contactCreated() refreshes the history.
    Q_INVOKABLE void showCreateForm(const QString &name, const QString &phoneNumber) { emit createFormRequested(name, phoneNumber); }
    Q_INVOKABLE void contactCreated();

signals:
    void contactDetailRequested(qint64 contactId);
    void createFormRequested(const QString &name, const QString &phoneNumber);

private:
    using QObject::QObject;
};

} // namespace olvex
