#pragma once

#include <QHash>
#include <QString>

#include <stdexcept>

namespace olvex {

class EnvConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The environment file packaged with the application; the one place the REST base URL is set.
class EnvConfig {
public:
    static constexpr const char *assetPath = ":/assets/.env";

    // Reads and parses the packaged file; throws EnvConfigError when it is missing or empty.
    static void load(const QString &path = QString::fromLatin1(assetPath));
    static QHash<QString, QString> parse(const QString &text);

    static bool isLoaded();
    // The value of API_BASE_URL, or HTTPS on the loopback host when the key is absent.
    static QString apiBaseUrl();
    static QString value(const QString &key);

    // For tests that need a configuration without a file.
    static void setValues(QHash<QString, QString> values);

private:
    static void requireLoaded();
};

} // namespace olvex
