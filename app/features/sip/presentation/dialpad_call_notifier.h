#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace olvex {

namespace MakeCallResults {
Q_NAMESPACE
QML_NAMED_ELEMENT(MakeCallResult)

// What a dial-pad call start did; Success means the call was handed to the SIP stack.
enum class MakeCallResult { Success, SipNotConnected, EmptyNumber, FilledLastCalled, CallFailed };
Q_ENUM_NS(MakeCallResult)
} // namespace MakeCallResults

using MakeCallResults::MakeCallResult;

// "MakeCallResult.success" and the like.
QString toString(MakeCallResult result);

// The "call" action of every dial pad: cleans the typed number, refuses while not registered,
// remembers the number, picks the selected line's caller number and starts the call; an empty
// field is filled with the last number instead.
class DialpadCallNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by dialpadCallProvider")

public:
    explicit DialpadCallNotifier(ProviderContainer &container, QObject *parent = nullptr);

    // `context` is the asking screen: while it is still shown, messages go to its
    // showMessageBar(text). `field` is the number field (a text input), refilled with the
    // last number when the input is empty.
    QCoro::Task<MakeCallResult> makeCall(
        QString input, QPointer<QObject> context, QPointer<QObject> field = nullptr);

    Q_INVOKABLE void startMakeCall(const QString &input, QObject *context, QObject *field = nullptr);

signals:
    void makeCallFinished(olvex::MakeCallResults::MakeCallResult result);

private:
    ProviderContainer &m_container;
};

extern const Provider<DialpadCallNotifier> dialpadCallProvider;

} // namespace olvex
