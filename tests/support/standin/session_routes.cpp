// Token renewal, used by the REST client whenever an access token is refused.
#include "standin.h"

#include <QJsonObject>

namespace olvex::standin {

static StandinRoutes sessionRoutes([](Standin &standin) {
    standin.route("POST", "/api/v1/mobile/auth/refresh", [](Standin &s, const Request &request) {
        const std::optional<QString> refreshToken = request.bearerToken();
        const std::optional<Session> session = refreshToken ? s.renewSession(*refreshToken) : std::nullopt;
        if (!session)
            return Reply::unauthenticated();
        return Reply::json(
            QJsonObject { { "token", session->token }, { "refresh_token", session->refreshToken } });
    });
});

} // namespace olvex::standin
