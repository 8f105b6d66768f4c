/*
 * Table-driven checks of small text helpers: initials from a name, validation of email and
 * password, and a file name's extension. The validators take an optional text and return an
 * optional message, where no message means the input is valid. QmlUtils offers the same rules
 * through QVariant, and its test checks how missing values and missing errors cross that border.
 * Most rows sit on a limit or an odd input, so they record the exact behaviour callers rely on.
 */
#include "core/utils/app_file.h"
#include "core/utils/initials.h"
#include "core/utils/qml_utils.h"
#include "core/utils/validators.h"

#include <QTest>

using namespace olvex;

using OptionalText = std::optional<QString>;
// Test data columns store their values through the meta-type system, which has to know the
// optional type.
Q_DECLARE_METATYPE(OptionalText)

class TestUtils : public QObject {
    Q_OBJECT
private slots:
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "jane doe"
                                   << "JD";
        // Runs of blanks yield no empty words: "ada" and "lovelace" are the two words found,
        // giving "AL".
        QTest::newRow("several blanks around and between") << "  ada    lovelace  "
                                                           << "AL";
        QTest::newRow("three words use the first two") << "mary ann evans"
                                                       << "MA";
        // With a single word its first two characters are used instead of two first letters.
        QTest::newRow("one long word") << "olvex"
                                       << "OL";
        QTest::newRow("one letter") << "x"
                                    << "X";
        // The placeholder is for a truly empty name; a name made of blanks does not get it.
        QTest::newRow("empty") << ""
                               << "?";
        // Only one word is found, so the first two characters come from the name as typed, blank
        // included: " a" becomes " A".
        QTest::newRow("blank then letter keeps the blank") << " a"
                                                           << " A";
        QTest::newRow("only blanks") << "   "
                                     << "  ";
        // Without a blank this counts as one word, hence "AN" and not "AL".
        QTest::newRow("tab is not a separator") << "ann\tlee"
                                                << "AN";
        QTest::newRow("non-ASCII letters") << "élodie ñúñez"
                                           << "ÉÑ";
        // The emoji takes two UTF-16 units in a QString and must come out whole, not as half a
        // surrogate pair.
        QTest::newRow("emoji is one character") << "\U0001F600"
                                                << "\U0001F600";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(getInitials(name), expected);
    }

    void email_data()
    {
        QTest::addColumn<OptionalText>("value");
        QTest::addColumn<OptionalText>("expected");
        // An empty optional: the validators report "no error" this way.
        const OptionalText valid;
        const OptionalText invalid = QStringLiteral("Please enter a valid email");
        const OptionalText required = QStringLiteral("Email is required");
        QTest::newRow("none") << OptionalText() << required;
        // Empty text counts as missing, so it gets the "required" message rather than the
        // "invalid" one.
        QTest::newRow("empty") << OptionalText("") << required;
        QTest::newRow("plain") << OptionalText("user@example.com") << valid;
        QTest::newRow("dot and dash before @") << OptionalText("first.last-name@example.com") << valid;
        QTest::newRow("subdomains") << OptionalText("a@mail.example.co.uk") << valid;
        // The last label may have 2 to 4 characters: "info" with 4 passes here, while "c" with 1
        // and "museu" with 5 are refused below.
        QTest::newRow("last label of four") << OptionalText("a@example.info") << valid;
        // A dash counts as one of those characters, so "c-m" has a length of 3.
        QTest::newRow("dash in last label") << OptionalText("a@example.c-m") << valid;
        QTest::newRow("last label of one") << OptionalText("a@example.c") << invalid;
        QTest::newRow("last label of five") << OptionalText("a@example.museu") << invalid;
        QTest::newRow("no @") << OptionalText("example.com") << invalid;
        QTest::newRow("no domain dot") << OptionalText("a@localhost") << invalid;
        // Dot and dash are accepted before the @, but a plus is not.
        QTest::newRow("plus before @") << OptionalText("a+b@example.com") << invalid;
        QTest::newRow("blank inside") << OptionalText("a b@example.com") << invalid;
        // In many regular expressions "$" also matches just before a final newline; this row
        // demands a match up to the real end.
        QTest::newRow("trailing newline") << OptionalText("a@example.com\n") << invalid;
        QTest::newRow("leading blank") << OptionalText(" a@example.com") << invalid;
        QTest::newRow("two @") << OptionalText("a@b@example.com") << invalid;
        // Word characters here mean ASCII ones; an accented letter is refused.
        QTest::newRow("non-ASCII word character") << OptionalText("é@example.com") << invalid;
    }
    void email()
    {
        QFETCH(OptionalText, value);
        QFETCH(OptionalText, expected);
        QCOMPARE(Validators::email(value), expected);
    }

    void password_data()
    {
        QTest::addColumn<OptionalText>("value");
        QTest::addColumn<OptionalText>("expected");
        const OptionalText tooShort = QStringLiteral("Password must be at least 6 characters");
        const OptionalText required = QStringLiteral("Password is required");
        QTest::newRow("none") << OptionalText() << required;
        QTest::newRow("empty") << OptionalText("") << required;
        // The limit lies between this row and the next: 5 characters are too few, 6 are enough.
        QTest::newRow("five") << OptionalText("12345") << tooShort;
        QTest::newRow("six") << OptionalText("123456") << OptionalText();
        // Blanks are neither trimmed nor refused, as length alone decides.
        QTest::newRow("six blanks count") << OptionalText("      ") << OptionalText();
        QTest::newRow("long") << OptionalText("correct horse battery") << OptionalText();
    }
    void password()
    {
        QFETCH(OptionalText, value);
        QFETCH(OptionalText, expected);
        QCOMPARE(Validators::password(value), expected);
    }

    // Views pass null/undefined for "no value" and read null as "valid".
    void qmlFaceMapsNoneToNull()
    {
        QmlUtils utils;
        // A variant holding nullptr plays QML's null and a default-constructed one plays
        // undefined; both must be read as "no value".
        QVERIFY(utils.emailError(QVariant::fromValue(nullptr)).toString() == "Email is required");
        QVERIFY(utils.emailError(QVariant()).toString() == "Email is required");
        QVERIFY(utils.emailError(QStringLiteral("a@example.com")).isNull());
        QCOMPARE(utils.passwordError(QStringLiteral("12345")).toString(),
            "Password must be at least 6 characters");
        QVERIFY(utils.passwordError(QStringLiteral("123456")).isNull());
        QCOMPARE(utils.initials(QStringLiteral("jane doe")), "JD");
    }

    void extension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower") << "photo.jpg"
                               << "jpg";
        QTest::newRow("upper is lowered") << "SCAN.PDF"
                                          << "pdf";
        QTest::newRow("several dots: after the last") << "archive.tar.GZ"
                                                      << "gz";
        // A non-empty result is therefore no proof that the name had a dot.
        QTest::newRow("no dot: whole name lowered") << "README"
                                                    << "readme";
        // Nothing follows the last dot, so the extension is empty and the whole-name rule does not
        // apply.
        QTest::newRow("trailing dot") << "name."
                                      << "";
        // The leading dot counts like any other, so the rest of the name is the extension.
        QTest::newRow("hidden file") << ".env"
                                     << "env";
    }
    void extension()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The content and the last argument are the same for all rows; the name alone varies.
        QCOMPARE(AppFile(QByteArray("x"), name, 1).extension(), expected);
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
