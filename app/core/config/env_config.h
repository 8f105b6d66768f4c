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
    // Names a file read in place of the packaged one, so that a local service stack needs no
    // rebuild of the application.
    static constexpr const char *fileVariable = "OLVEX_ENV_FILE";

    // The file that load() reads by default: the one the variable names, else the packaged one.
    static QString filePath();
    // Reads and parses the file; throws EnvConfigError when it is missing or empty.
    static void load(const QString &path = filePath());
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
