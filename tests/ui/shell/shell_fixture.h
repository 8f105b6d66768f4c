#pragma once

// The signed-in desktop in a real window: the user signed in against the stand-in, with the
// real engine and media registering on a test Kamailio.
#include "phone.h"

#include "features/app_shell/router/app_router.h"

#include <olvex/test/call_peers.h>
#include <olvex/test/quick_window.h>
#include <olvex/test/signed_in_engine.h>

namespace olvex::testing {

// A window whose style follows the theme as the root view's does, so that popups and menus
// take the dark style in the dark theme.
inline QByteArray themedWindow(const QByteArray &import, const QByteArray &content)
{
    return R"(
        import QtQuick
        import QtQuick.Controls.Material
        import Olvex.Shared
        )"
        + import + R"(
        ApplicationWindow {
            visible: true
            Material.theme: AppTheme.isDark ? Material.Dark : Material.Light
            Material.accent: AppTheme.colors.primary
            Material.background: AppTheme.colors.pageBackground
            Material.foreground: AppTheme.colors.textOnSurface
            color: AppTheme.colors.pageBackground
            )"
        + content + R"(
        })";
}

inline QByteArray phonePage()
{
    return themedWindow("import Olvex.Phone", "PhoneScreen { anchors.fill: parent }");
}

// The routed application in a window of its own.
struct Desktop : QuickWindow {
    SignedInEngine &fixture;
    explicit Desktop(SignedInEngine &f, QSize size = QSize(1200, 800))
        : QuickWindow(themedWindow("import Olvex.AppShell", "RoutedContent { anchors.fill: parent }"), size)
        , fixture(f)
    {
    }
    Router &router() { return *fixture.container->read(routerProvider).router(); }
    bool registered() const
    {
        return QTest::qWaitFor([&] { return find("callButton") && find("callButton")->isEnabled(); }, 15000);
    }
    void dial(const QString &digits)
    {
        for (const QChar c : digits)
            clickItem(find(QStringLiteral("dialpadKey_") + c));
    }
};

} // namespace olvex::testing
