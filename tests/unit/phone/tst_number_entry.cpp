/*
 * Replays scripted edits on a number entry and compares the shown text after every step, so rules
 * that depend on earlier input, such as regrouping after a backspace, are checked in sequence. A
 * small interpreter turns step strings into calls. A second table sends one keyboard event per row
 * to an entry preset to 212 and checks both the reported outcome and the text. The clipboard has
 * its own slot because its content is set outside the entry.
 */
#include "features/calls/presentation/phone/number_entry/number_entry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using olvex::NumberEntry;

// The one set of number-entry rules of every dialler. A step is "k<key>" (dial-pad key),
// "b" (backspace), "c" (long press: clear), "p<text>" (paste), "s<seq>:<number>" (a seed);
// after each step the entry must show the matching text.
class TestNumberEntry : public QObject {
    Q_OBJECT

    static void apply(NumberEntry &entry, const QString &step)
    {
        // The first character picks the action, so a step must not be empty. The rest is the
        // argument and may be empty: "p" alone pastes nothing.
        const QString arg = step.mid(1);
        switch (step.front().toLatin1()) {
        case 'k':
            entry.pressKey(arg);
            break;
        case 'b':
            entry.backspace();
            break;
        case 'c':
            entry.clear();
            break;
        case 'p':
            entry.paste(arg);
            break;
        case 's':
            // For "s1:5551234567" the part after the colon is the number and the part before it
            // the sequence, 1. The call takes them in the opposite order to the step string.
            entry.applySeed(arg.section(u':', 1), arg.section(u':', 0, 0).toInt());
            break;
        default:
            QFAIL("unknown step");
        }
    }

private slots:
    void editing_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        // The closing bracket appears only with the fourth digit and the dash with the seventh.
        // Digits past the tenth extend the last group instead of dropping the grouping.
        QTest::newRow("ten keys, regrouped on every key, then an eleventh")
            << QStringList { "k5", "k5", "k5", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8" }
            << QStringList { "(5", "(55", "(555", "(555) 1", "(555) 12", "(555) 123", "(555) 123-4",
                   "(555) 123-45", "(555) 123-456", "(555) 123-4567", "(555) 123-45678" };
        QTest::newRow("backspace regroups, then empties, then does nothing") << QStringList { "p5551234567",
            "b", "c", "k5", "b", "b" } << QStringList { "(555) 123-4567", "(555) 123-456", "", "(5", "", "" };
        // Grouping applies to digits alone. It depends on the current content and not on history,
        // so removing the star brings "(555" back.
        QTest::newRow("a star drops the grouping until it is removed") << QStringList { "k5", "k5", "k5",
            "k*", "k1", "b", "b" } << QStringList { "(5", "(55", "(555", "555*", "555*1", "555*", "(555" };
        QTest::newRow("star after ten digits, one backspace groups again") << QStringList { "p5551234567",
            "k*", "b" } << QStringList { "(555) 123-4567", "5551234567*", "(555) 123-4567" };
        QTest::newRow("hash and plus are kept as typed")
            << QStringList { "k+", "k1", "k2", "k#" } << QStringList { "+", "+1", "+12", "+12#" };
        // The plus stays and turns grouping off, while blanks, brackets and the dash are removed.
        QTest::newRow("paste keeps plus and digits, ungrouped")
            << QStringList { "p+1 (555) 123-4567" } << QStringList { "+15551234567" };
        QTest::newRow("paste of a dotted number groups it")
            << QStringList { "p555.123.4567" } << QStringList { "(555) 123-4567" };
        QTest::newRow("paste replaces, never appends")
            << QStringList { "k9", "k9", "p212" } << QStringList { "(9", "(99", "(212" };
        // The last paste holds two Arabic-Indic digits, which Unicode classes as digits but a dial
        // pad does not have. A paste with nothing usable leaves the 4 in place instead of clearing
        // it.
        QTest::newRow("paste without dialable characters changes nothing")
            << QStringList { "k4", "pabc", "p", "p\u0663\u0664" } << QStringList { "(4", "(4", "(4", "(4" };
        // The sequence decides, not the number. After the backspace, seed 1 is ignored although
        // the text now differs from it, so an edit survives a repeated seed; seed 2 with the same
        // number restores the full text.
        QTest::newRow("a new seed replaces, the same seed again is ignored, a new pick of it is not")
            << QStringList { "s1:5551234567", "b", "s1:5551234567", "s2:5551234567" }
            << QStringList { "(555) 123-4567", "(555) 123-456", "(555) 123-456", "(555) 123-4567" };
    }

    void editing()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        // Steps and texts are paired by index, so a difference in length has to stop the row
        // before the loop.
        QCOMPARE(steps.size(), shown.size());
        NumberEntry entry;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            apply(entry, steps[i]);
            // The message names the step, since the row name alone does not tell which of its
            // steps failed.
            QVERIFY2(entry.text() == shown[i],
                qPrintable(QStringLiteral("after %1: %2").arg(steps[i], entry.text())));
        }
    }

    void keyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("repeat");
        // Outcomes are stored as int, which needs no meta-type declaration for the enum.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("shown");
        QTest::newRow("digit") << int(Qt::Key_7) << "7" << false << int(NumberEntry::Edited) << "(212) 7";
        QTest::newRow("plus") << int(Qt::Key_Plus) << "+" << false << int(NumberEntry::Edited) << "212+";
        // The repeat flag alone separates this from the first row: the same key and text, but no
        // edit.
        QTest::newRow("held digit repeats nothing")
            << int(Qt::Key_7) << "7" << true << int(NumberEntry::Ignored) << "(212";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << false << int(NumberEntry::Edited)
                                   << "(21";
        // Return only reports the request and leaves the number in the entry.
        QTest::newRow("return calls")
            << int(Qt::Key_Return) << "\r" << false << int(NumberEntry::CallRequested) << "(212";
        QTest::newRow("keypad enter calls")
            << int(Qt::Key_Enter) << "\r" << false << int(NumberEntry::CallRequested) << "(212";
        // Delete and Escape arrive with a control character as text, which must not end up in the
        // number.
        QTest::newRow("delete") << int(Qt::Key_Delete) << "\x7f" << false << int(NumberEntry::Ignored)
                                << "(212";
        QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b" << false << int(NumberEntry::Ignored)
                                << "(212";
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << false << int(NumberEntry::Ignored) << "(212";
    }

    void keyboard()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, repeat);
        QFETCH(int, outcome);
        QFETCH(QString, shown);
        NumberEntry entry;
        entry.setNumber(QStringLiteral("212"));
        QCOMPARE(int(entry.handleKey(key, text, repeat)), outcome);
        QCOMPARE(entry.text(), shown);
    }

    void pasteReadsThePlainTextOfTheClipboard()
    {
        NumberEntry entry;
        entry.setNumber(QStringLiteral("9"));
        QGuiApplication::clipboard()->setText(QStringLiteral("tel: +1 (212) 555-1234"));
        entry.pasteFromClipboard();
        QCOMPARE(entry.text(), QStringLiteral("+12125551234"));
        // An emptied clipboard acts like a paste without usable characters, so the number from the
        // first paste remains.
        QGuiApplication::clipboard()->clear();
        entry.pasteFromClipboard();
        QCOMPARE(entry.text(), QStringLiteral("+12125551234"));
    }
};

// The clipboard belongs to the GUI application object, so a core application would not do here.
QTEST_MAIN(TestNumberEntry)
#include "tst_number_entry.moc"
