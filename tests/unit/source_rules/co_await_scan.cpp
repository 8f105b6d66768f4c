#include "co_await_scan.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace olvex::source_rules {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Comments and literals blanked out, line breaks kept, so that brackets and words in them
// neither open nor close anything.
QString code(const QString &s)
{
    QString out = s;
    const qsizetype n = s.size();
    qsizetype i = 0;
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k) {
            if (out[k] != u'\n')
                out[k] = u' ';
        }
    };
    while (i < n) {
        if (s.mid(i, 2) == u"//") {
            const qsizetype end = s.indexOf(u'\n', i);
            blank(i, end < 0 ? n : end);
            i = end < 0 ? n : end;
        } else if (s.mid(i, 2) == u"/*") {
            const qsizetype end = s.indexOf(u"*/", i + 2);
            blank(i, end < 0 ? n : end + 2);
            i = end < 0 ? n : end + 2;
        } else if (s[i] == u'R' && s.mid(i + 1, 1) == u"\"" && (i == 0 || !isWordChar(s[i - 1]))) {
            const qsizetype open = s.indexOf(u'(', i + 2);
            const QString close = u')' + s.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = open < 0 ? -1 : s.indexOf(close, open);
            blank(i, end < 0 ? n : end + close.size());
            i = end < 0 ? n : end + close.size();
        } else if (s[i] == u'"' || (s[i] == u'\'' && (i == 0 || !s[i - 1].isDigit()))) {
            const QChar quote = s[i];
            qsizetype k = i + 1;
            while (k < n && s[k] != quote && s[k] != u'\n')
                k += s[k] == u'\\' ? 2 : 1;
            blank(i, k + 1);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

int lineOf(const QString &s, qsizetype at)
{
    return int(s.left(at).count(u'\n')) + 1;
}

// The position of the bracket that closes the one at `open` (of the same kind: ( [ { <), or -1.
qsizetype closing(const QString &s, qsizetype open)
{
    static const QString opening = QStringLiteral("([{<"), closed = QStringLiteral(")]}>");
    const QChar first = s[open], last = closed[opening.indexOf(first)];
    int depth = 0;
    for (qsizetype k = open; k < s.size(); ++k) {
        if (s[k] == first)
            ++depth;
        else if (s[k] == last && s.mid(k - 1, 2) != u"->" && --depth == 0)
            return k;
    }
    return -1;
}

// The identifier that ends just before `at` (blanks between allowed), or an empty text.
QString wordBefore(const QString &s, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && s[end - 1].isSpace())
        --end;
    qsizetype begin = end;
    while (begin > 0 && isWordChar(s[begin - 1]))
        --begin;
    return s.mid(begin, end - begin);
}

// Whether the co_await expression from `from` holds a brace or an aggregate made with parentheses;
// the expression ends at its `;` or at the bracket that closes around it.
bool holdsTemporary(const QString &s, qsizetype from, const QSet<QString> &aggregates)
{
    int depth = 0;
    for (qsizetype k = from; k < s.size(); ++k) {
        const QChar c = s[k];
        if (c == u'{' || (c == u'(' && aggregates.contains(wordBefore(s, k))))
            return true;
        if (c == u'(' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && --depth < 0)
            return false;
        else if (c == u';' && depth == 0)
            return false;
    }
    return false;
}

struct Parameter {
    qsizetype at;
    QString text;
};

// The parameters between the brackets at `open` and `close`, split at their own commas.
QList<Parameter> parameters(const QString &s, qsizetype open, qsizetype close)
{
    QList<Parameter> found;
    qsizetype begin = open + 1;
    for (qsizetype k = begin; k <= close; ++k) {
        if (k < close && QStringLiteral("([{<").contains(s[k])) {
            k = std::max(k, closing(s, k));
        } else if (k == close || s[k] == u',') {
            found.append({ begin, s.mid(begin, k - begin) });
            begin = k + 1;
        }
    }
    return found;
}

// A default argument that makes a temporary of the call it belongs to: a lambda, or an aggregate
// (by the parameter's type or by the name it is made with).
bool defaultMakesTemporary(const QString &parameter, const QSet<QString> &aggregates)
{
    const qsizetype equals = parameter.indexOf(u'=');
    if (equals < 0)
        return false;
    const QString value = parameter.mid(equals + 1).trimmed();
    if (value.startsWith(u'['))
        return true;
    // The type's own name: the last word before the parameter's name, template arguments left out.
    static const QRegularExpression templateArguments(QStringLiteral("<[^<>]*>"));
    QString type = parameter.left(equals);
    while (type.contains(templateArguments))
        type.remove(templateArguments);
    const QStringList words = type.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts);
    const bool aggregateType = words.size() >= 2 && aggregates.contains(words[words.size() - 2]);
    static const QRegularExpression made(QStringLiteral("^(\\w+)\\s*[({]"));
    return (value.startsWith(u'{') && aggregateType) || aggregates.contains(made.match(value).captured(1));
}

// The lines of the default arguments of each "Task<...> name(...)" that make such a temporary.
QList<int> temporaryDefaults(const QString &s, const QSet<QString> &aggregates)
{
    static const QRegularExpression task(QStringLiteral("\\bTask\\s*<"));
    static const QRegularExpression name(QStringLiteral("\\G\\s*[\\w:]+\\s*\\("));
    QList<int> lines;
    for (const QRegularExpressionMatch &m : task.globalMatch(s)) {
        const qsizetype typeEnd = closing(s, m.capturedEnd() - 1);
        const QRegularExpressionMatch declared
            = typeEnd < 0 ? QRegularExpressionMatch() : name.match(s, typeEnd + 1);
        if (!declared.hasMatch())
            continue;
        const qsizetype open = declared.capturedEnd() - 1;
        const qsizetype close = closing(s, open);
        for (const Parameter &p : parameters(s, open, close < 0 ? s.size() - 1 : close)) {
            if (defaultMakesTemporary(p.text, aggregates))
                lines.append(lineOf(s, p.at + p.text.indexOf(u'=')));
        }
    }
    return lines;
}

} // namespace

QSet<QString> aggregatesIn(const QString &source)
{
    const QString s = code(source);
    static const QRegularExpression head(
        QStringLiteral("\\bstruct\\s+(\\w+)\\s*(?:final\\s*)?(?::[^{;()]*)?\\{"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &m : head.globalMatch(s)) {
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype close = closing(s, open);
        const QRegularExpression constructor(QStringLiteral("(?<![~\\w])%1\\s*\\(").arg(m.captured(1)));
        if (!s.mid(open, close < 0 ? -1 : close - open).contains(constructor))
            found.insert(m.captured(1));
    }
    return found;
}

QList<int> temporariesInCoAwait(const QString &source, const QSet<QString> &aggregates)
{
    const QString s = code(source);
    static const QRegularExpression keyword(QStringLiteral("\\bco_await\\b"));
    QList<int> lines = temporaryDefaults(s, aggregates);
    for (const QRegularExpressionMatch &m : keyword.globalMatch(s)) {
        if (holdsTemporary(s, m.capturedEnd(), aggregates))
            lines.append(lineOf(s, m.capturedStart()));
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

} // namespace olvex::source_rules
