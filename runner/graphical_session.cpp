#include "graphical_session.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace olvex::runner {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler s_previous = nullptr;
QList<HeldMessage> s_held;

void holdPlatformMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fputs(noGraphicalSessionLine, stderr);
        std::fputc('\n', stderr);
        std::_Exit(1);
    }
    const QByteArray category(context.category ? context.category : "");
    if (category.startsWith("qt.qpa")) {
        s_held.append({ type, category, text });
        return;
    }
    s_previous(type, context, text);
}

} // namespace

GraphicalSessionGuard::GraphicalSessionGuard()
{
    s_previous = qInstallMessageHandler(holdPlatformMessages);
}

GraphicalSessionGuard::~GraphicalSessionGuard()
{
    qInstallMessageHandler(s_previous);
    for (const HeldMessage &message : std::as_const(s_held)) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        s_previous(message.type, context, message.text);
    }
    s_held.clear();
}

} // namespace olvex::runner
