/*
 * Walks QML or JavaScript text once, keeping a line count, skipping comments and testing the whole
 * content of each string literal against a hex colour pattern. Each branch moves the index past
 * what it read, and the line count stays right only if every newline passed is counted; a line
 * comment therefore stops at its newline and leaves it to the first branch.
 */
#include "qml_colour_scan.h"

#include <QRegularExpression>

namespace olvex::source_rules {

QList<int> hexColoursIn(const QString &qml)
{
    static const QRegularExpression hexColour(
        QStringLiteral("^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8}|[0-9a-fA-F]{9}|[0-9a-fA-F]{12})$"));
    QList<int> lines;
    int line = 1;
    const qsizetype n = qml.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = qml[i];
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (qml.mid(i, 2) == u"//") {
            const qsizetype end = qml.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (qml.mid(i, 2) == u"/*") {
            const qsizetype end = qml.indexOf(u"*/", i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            line += int(QStringView(qml).mid(i, stop - i).count(u'\n'));
            i = stop;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            const int startLine = line;
            QString text;
            ++i;
            while (i < n && qml[i] != c) {
                // Takes the backslash here and the character after it below, so that an escaped
                // quote does not end the literal.
                if (qml[i] == u'\\' && i + 1 < n)
                    text += qml[i++];
                if (qml[i] == u'\n')
                    ++line;
                text += qml[i++];
            }
            ++i;
            // The line is that of the opening quote, and a second colour on the same line adds no
            // second entry.
            if (hexColour.match(text).hasMatch() && (lines.isEmpty() || lines.last() != startLine))
                lines.append(startLine);
        } else {
            ++i;
        }
    }
    return lines;
}

} // namespace olvex::source_rules
