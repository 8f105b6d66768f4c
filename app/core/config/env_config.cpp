#include "env_config.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace olvex {

namespace {

QHash<QString, QString> s_values;
bool s_loaded = false;

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

QString stripComment(const QString &line)
{
    const qsizetype hash = line.indexOf(u'#');
    if (hash < 0)
        return line;
    const QString rest = line.mid(hash + 1);
    if (rest.contains(u'"') || rest.contains(u'\''))
        return line;
    return line.left(hash);
}

// The index of the quote that closes the one at 0, skipping escaped ones; -1 when none.
qsizetype closingQuote(const QString &value)
{
    const QChar quote = value.front();
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            ++i;
            continue;
        }
        if (value[i] == quote)
            return i;
    }
    return -1;
}

QString expand(const QString &value, const QHash<QString, QString> &earlier)
{
    static const QRegularExpression reference(
        QStringLiteral(R"((?<!\\)\$(?:\{([A-Za-z_][A-Za-z0-9_]*)\}|([A-Za-z_][A-Za-z0-9_]*)))"));
    QString out;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(value); it.hasNext();) {
        const auto match = it.next();
        out += value.mid(last, match.capturedStart() - last);
        const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        out += earlier.value(name);
        last = match.capturedEnd();
    }
    out += value.mid(last);
    out.replace(QStringLiteral("\\$"), QStringLiteral("$"));
    return out;
}

QString parseValue(const QString &raw, const QHash<QString, QString> &earlier)
{
    const QString value = raw.trimmed();
    if (!value.isEmpty() && isQuote(value.front())) {
        const qsizetype end = closingQuote(value);
        if (end > 0) {
            QString inner = value.mid(1, end - 1);
            if (value.front() == u'\'')
                return inner.replace(QStringLiteral("\\'"), QStringLiteral("'"));
            inner.replace(QStringLiteral("\\\""), QStringLiteral("\""))
                .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            return expand(inner, earlier);
        }
    }
    const qsizetype hash = value.indexOf(u'#');
    return expand((hash < 0 ? value : value.left(hash)).trimmed(), earlier);
}

} // namespace

QHash<QString, QString> EnvConfig::parse(const QString &text)
{
    // "export" is a prefix only when a blank follows it: "exporter" and "export_dir" are keys.
    static const QRegularExpression exportPrefix(QStringLiteral(R"(^\s*export\s+)"));
    QHash<QString, QString> values;
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = stripComment(rawLine);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).remove(exportPrefix).trimmed();
        if (key.isEmpty() || values.contains(key))
            continue;
        values.insert(key, parseValue(line.mid(eq + 1), values));
    }
    return values;
}

QString EnvConfig::filePath()
{
    const QString named = qEnvironmentVariable(fileVariable);
    return named.isEmpty() ? QString::fromLatin1(assetPath) : named;
}

void EnvConfig::load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw EnvConfigError(("Environment file not found: " + path).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw EnvConfigError(("Environment file cannot be read: " + path).toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        throw EnvConfigError(("Environment file is empty: " + path).toStdString());
    s_values = parse(text);
    s_loaded = true;
}

bool EnvConfig::isLoaded()
{
    return s_loaded;
}

void EnvConfig::requireLoaded()
{
    if (!s_loaded)
        throw EnvConfigError("EnvConfig is not initialised: call load() first");
}

QString EnvConfig::apiBaseUrl()
{
    requireLoaded();
    return s_values.value(QStringLiteral("API_BASE_URL"), QStringLiteral("https://127.0.0.1"));
}

QString EnvConfig::value(const QString &key)
{
    requireLoaded();
    return s_values.value(key);
}

void EnvConfig::setValues(QHash<QString, QString> values)
{
    s_values = std::move(values);
    s_loaded = true;
}

} // namespace olvex
