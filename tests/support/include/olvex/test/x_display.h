#pragma once

// A real X display for tests that drive another process's window as a desktop would. Link xcb.

#include <QProcess>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace olvex::testing {

// Xvfb on a display number that the server picks itself (-displayfd), stopped with the object.
class XDisplay {
public:
    XDisplay()
    {
        m_server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp") });
        if (!m_server.waitForStarted(5000))
            return;
        for (int i = 0; i < 100 && m_server.state() == QProcess::Running && !m_server.canReadLine(); ++i)
            m_server.waitForReadyRead(50);
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_name = u':' + QString::fromLatin1(number);
    }
    ~XDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    QString name() const { return m_name; } // ":N", empty when the server did not start

    // What a window manager does when the user clicks a window's close button: WM_DELETE_WINDOW
    // to every shown top-level window of the process. Answers how many were asked.
    int closeWindowsOf(qint64 pid) const
    {
        xcb_connection_t *c = xcb_connect(m_name.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return 0;
        }
        const auto atom = [c](const char *name) {
            xcb_intern_atom_reply_t *reply
                = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return atom;
        };
        const xcb_atom_t wmPid = atom("_NET_WM_PID"), protocols = atom("WM_PROTOCOLS"),
                         deleteWindow = atom("WM_DELETE_WINDOW");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        int asked = 0;
        const xcb_window_t *children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_property_reply_t *owner = xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ofProcess = owner && xcb_get_property_value_length(owner) == 4
                && *static_cast<const uint32_t *>(xcb_get_property_value(owner)) == uint32_t(pid);
            std::free(owner);
            xcb_get_window_attributes_reply_t *attributes
                = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!ofProcess || !shown)
                continue;
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = children[i];
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(
                c, 0, children[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
            ++asked;
        }
        std::free(tree);
        // A round trip before leaving: the server drops the unread requests of a client that has
        // hung up, so a disconnect right after the send may lose the close.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
        return asked;
    }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace olvex::testing
