#include "number_entry.h"

#include "core/utils/dialpad_utils.h"

#include <QClipboard>
#include <QGuiApplication>

namespace olvex {

namespace {

bool isDialable(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#';
}

} // namespace

void NumberEntry::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void NumberEntry::pressKey(const QString &key)
{
    setText(DialpadUtils::formatUSPhone(DialpadUtils::getRawDigits(m_text) + key));
}

void NumberEntry::backspace()
{
    const QString raw = DialpadUtils::getRawDigits(m_text);
    if (!raw.isEmpty())
        setText(DialpadUtils::formatUSPhone(raw.chopped(1)));
}

void NumberEntry::paste(const QString &pasted)
{
    QString dialable;
    for (QChar c : pasted) {
        if (isDialable(c))
            dialable.append(c);
    }
    if (!dialable.isEmpty())
        setText(DialpadUtils::formatUSPhone(dialable));
}

void NumberEntry::pasteFromClipboard()
{
    if (const QClipboard *clipboard = QGuiApplication::clipboard())
        paste(clipboard->text());
}

void NumberEntry::setNumber(const QString &number)
{
    setText(DialpadUtils::formatUSPhone(number));
}

void NumberEntry::applySeed(const QString &number, int sequence)
{
    if (sequence == m_seedSequence)
        return;
    m_seedSequence = sequence;
    setNumber(number);
}

NumberEntry::KeyOutcome NumberEntry::handleKey(int key, const QString &text, bool autoRepeat)
{
    if (autoRepeat)
        return Ignored;
    if (key == Qt::Key_Backspace) {
        backspace();
        return Edited;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return CallRequested;
    if (text.size() == 1 && isDialable(text.front())) {
        pressKey(text);
        return Edited;
    }
    return Ignored;
}

} // namespace olvex
