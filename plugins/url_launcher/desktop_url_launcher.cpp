/*
 * Lets a link through to the desktop only if its scheme is listed and its target is not empty;
 * launch() repeats the check itself.
 */
#include "desktop_url_launcher.h"

#include <QDesktopServices>

namespace olvex::plugins {

bool DesktopUrlLauncher::canLaunch(const QUrl &url) const
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    // These have no host: in tel:123 the number is the path.
    if (scheme == u"mailto" || scheme == u"tel")
        return !url.path().isEmpty();
    return false;
}

bool DesktopUrlLauncher::launch(const QUrl &url)
{
    return canLaunch(url) && QDesktopServices::openUrl(url);
}

} // namespace olvex::plugins
