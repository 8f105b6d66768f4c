// The display and dial forms of a typed number.
#include "core/utils/dialpad_utils.h"

#include <QTest>

using olvex::DialpadUtils;

// Covers the two conversions separately, then the round trip a keypad makes through both of them.
class TestDialpadUtils : public QObject {
    Q_OBJECT
private slots:
    void formatUSPhone_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        // The bracket opens with the first digit but closes only when a fourth arrives: "212"
        // shows as "(212", "2125" as "(212) 5".
        QTest::newRow("one digit") << "5"
                                   << "(5";
        QTest::newRow("three digits") << "212"
                                      << "(212";
        QTest::newRow("four digits") << "2125"
                                     << "(212) 5";
        QTest::newRow("six digits") << "212555"
                                    << "(212) 555";
        // The dash likewise waits for the seventh digit; six digits end at "(212) 555".
        QTest::newRow("seven digits") << "2125551"
                                      << "(212) 555-1";
        QTest::newRow("ten digits") << "2125551234"
                                    << "(212) 555-1234";
        // A leading 1 gets no special treatment: the groups are 121, then 255, and the remaining
        // 51234 runs on.
        QTest::newRow("eleven digits run on") << "12125551234"
                                              << "(121) 255-51234";
        // Existing separators are removed before grouping, so the input's own layout has no
        // effect.
        QTest::newRow("regrouped from dashes") << "212-555-1234"
                                               << "(212) 555-1234";
        // A plus, star or hash turns grouping off, and the text comes back exactly as given.
        QTest::newRow("plus passes unchanged") << "+12125551234"
                                               << "+12125551234";
        QTest::newRow("star passes unchanged") << "*72"
                                               << "*72";
        // The hash need not come first, and even the outer blanks survive.
        QTest::newRow("hash with blanks passes untouched") << " (21) 5# "
                                                           << " (21) 5# ";
        // With no digits left the result is empty, without a lone opening bracket.
        QTest::newRow("letters only") << "abc"
                                      << "";
        // QChar::isDigit() accepts these, so the formatter has to test for 0 to 9 itself.
        QTest::newRow("non-ASCII digits are not digits") << QString::fromUtf8("٣٤٥") << "";
    }
    void formatUSPhone()
    {
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QCOMPARE(DialpadUtils::formatUSPhone(input), shown);
    }

    void getRawDigits_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("digits");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("display form") << "(212) 555-1234"
                                      << "2125551234";
        QTest::newRow("partial display form") << "(212) 555"
                                              << "212555";
        // The same three signs also switch off stripping, so blanks and brackets stay in the dial
        // form.
        QTest::newRow("plus kept as typed") << "+1 212"
                                            << "+1 212";
        QTest::newRow("star kept as typed") << "*1 (23)"
                                            << "*1 (23)";
        QTest::newRow("hash kept as typed") << "12#"
                                            << "12#";
        QTest::newRow("blanks and letters dropped") << " 21a2 "
                                                    << "212";
    }
    void getRawDigits()
    {
        QFETCH(QString, input);
        QFETCH(QString, digits);
        QCOMPARE(DialpadUtils::getRawDigits(input), digits);
    }

    // A dialler appends a key to the dial form and shows the display form of the result.
    void typingRegroupsOnEveryKey()
    {
        QString field;
        // For the fourth key, "(212" is stripped to "212", the key makes it "2125", and formatting
        // gives "(212) 5". Brackets and dashes from the previous round must not pile up.
        for (QChar key : QStringLiteral("2125551234"))
            field = DialpadUtils::formatUSPhone(DialpadUtils::getRawDigits(field) + key);
        QCOMPARE(field, QStringLiteral("(212) 555-1234"));
    }
};

QTEST_GUILESS_MAIN(TestDialpadUtils)
#include "tst_dialpad_utils.moc"
