#include "co_await_scan.h"

namespace olvex::source_rules {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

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

qsizetype skipSpace(const QString &s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

QChar previousSignificant(const QString &s, qsizetype i)
{
    while (--i >= 0) {
        if (!s[i].isSpace())
            return s[i];
    }
    return {};
}

// The position after the `]` that closes the `[` at `open`, or -1.
qsizetype closingBracket(const QString &s, qsizetype open)
{
    int depth = 0;
    for (qsizetype k = open; k < s.size(); ++k) {
        if (s[k] == u'[')
            ++depth;
        else if (s[k] == u']' && --depth == 0)
            return k + 1;
    }
    return -1;
}

// A `[` that opens a lambda's captures, not a subscript or an attribute.
bool opensLambda(const QString &s, qsizetype i)
{
    if (s.mid(i, 2) == u"[[")
        return false;
    const QChar before = previousSignificant(s, i);
    if (isWordChar(before) || before == u')' || before == u']')
        return false;
    const qsizetype after = closingBracket(s, i);
    if (after < 0)
        return false;
    const qsizetype next = skipSpace(s, after);
    if (next >= s.size())
        return false;
    const QChar c = s[next];
    return c == u'(' || c == u'{' || c == u'<' || s.mid(next, 7) == u"mutable" || s.mid(next, 2) == u"->";
}

} // namespace

QList<int> lambdasInCoAwait(const QString &source)
{
    const QString s = code(source);
    const QString keyword = QStringLiteral("co_await");
    QList<int> lines;
    for (qsizetype at = s.indexOf(keyword); at >= 0; at = s.indexOf(keyword, at + keyword.size())) {
        if ((at > 0 && isWordChar(s[at - 1])) || (at + keyword.size() < s.size() && isWordChar(s[at + keyword.size()])))
            continue;
        int depth = 0;
        for (qsizetype k = at + keyword.size(); k < s.size(); ++k) {
            const QChar c = s[k];
            if (c == u'(' || c == u'{' || c == u'[') {
                if (c == u'[' && opensLambda(s, k)) {
                    const int line = int(s.left(at).count(u'\n')) + 1;
                    if (!lines.contains(line))
                        lines.append(line);
                    break;
                }
                ++depth;
            } else if (c == u')' || c == u'}' || c == u']') {
                if (--depth < 0)
                    break;
            } else if (c == u';' && depth == 0) {
                break;
            }
        }
    }
    return lines;
}

} // namespace olvex::source_rules
