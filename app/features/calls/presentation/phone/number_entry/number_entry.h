#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The number being dialled in one dialler (dial card, phone screen, quick dial, compact
// dialer), always in display form. Every dialler edits it through these rules only, so a
// number grows, shrinks and pastes the same way in each of them.
class NumberEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Writable so that the dial-pad call start can put the last called number back.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    // What a key event did to the entry.
    enum KeyOutcome { Ignored, Edited, CallRequested };
    Q_ENUM(KeyOutcome)

    using QObject::QObject;

    const QString &text() const { return m_text; }
    void setText(const QString &text);

    // A dial-pad key ("0"-"9", "*", "#") or a typed "+".
    Q_INVOKABLE void pressKey(const QString &key);
    // Drops the last dialled character and groups the rest again.
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear() { setText(QString()); }
    // Replaces the number with the dialable characters of `pasted`; nothing when it has none.
    Q_INVOKABLE void paste(const QString &pasted);
    Q_INVOKABLE void pasteFromClipboard();
    // Replaces the number with `number` in display form.
    Q_INVOKABLE void setNumber(const QString &number);
    // A number handed over from elsewhere (a history pick); each new `sequence` puts it in
    // again, also the same number after the user edited it, while a repeated one is ignored.
    Q_INVOKABLE void applySeed(const QString &number, int sequence);
    // A physical key: Backspace edits, Enter asks for a call, a dialable character is
    // entered; held-key repeats and everything else are ignored.
    Q_INVOKABLE olvex::NumberEntry::KeyOutcome handleKey(int key, const QString &text, bool autoRepeat);

signals:
    void textChanged();

private:
    QString m_text;
    int m_seedSequence = 0;
};

} // namespace olvex
