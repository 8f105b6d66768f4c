#include "features/sip/data/call_end_reason.h"

#include <QTest>

using namespace olvex;
using sipua::CallStateKind;
using sipua::Originator;

Q_DECLARE_METATYPE(sipua::CallStateKind)
Q_DECLARE_METATYPE(sipua::Originator)

// What the call page says about an ended call, from the engine's last report of it.
class TestCallEndReason : public QObject {
    Q_OBJECT
private slots:
    void reasonFromTheEndReport_data()
    {
        QTest::addColumn<CallStateKind>("kind");
        QTest::addColumn<Originator>("originator");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("reason"); // empty: nothing to tell

        const auto failed = CallStateKind::Failed;
        const auto ended = CallStateKind::Ended;
        const auto remote = Originator::Remote;
        const auto local = Originator::Local;
        const auto system = Originator::System;
        QTest::newRow("486 busy") << failed << remote << "Busy" << 486 << "Busy Here"
                                  << "Busy";
        QTest::newRow("600 busy everywhere") << failed << remote << "Busy" << 600 << "Busy Everywhere"
                                             << "Busy";
        QTest::newRow("404") << failed << remote << "Not Found" << 404 << "Not Found"
                             << "Number not found";
        QTest::newRow("484 address incomplete")
            << failed << remote << "Address Incomplete" << 484 << "Address Incomplete"
            << "Number not found";
        QTest::newRow("604 nowhere") << failed << remote << "Not Found" << 604 << "Does Not Exist Anywhere"
                                     << "Number not found";
        QTest::newRow("603 declined") << failed << remote << "Rejected" << 603 << "Decline"
                                      << "Call failed: 603 Decline";
        QTest::newRow("503 with its own phrase") << failed << remote << "Unavailable" << 503 << "Try later"
                                                 << "Call failed: 503 Try later";
        QTest::newRow("480 without a phrase") << failed << remote << "Unavailable" << 480 << " "
                                              << "Call failed: 480";
        QTest::newRow("408 on a re-INVITE")
            << ended << remote << "Request Timeout" << 408 << "Request Timeout"
            << "Call failed: 408 Request Timeout";
        QTest::newRow("transport lost, ringing") << failed << system << "Connection Error" << 0 << ""
                                                 << "Connection lost";
        QTest::newRow("transport lost, talking") << ended << system << "Connection Error" << 0 << ""
                                                 << "Connection lost";
        QTest::newRow("far end's media not authenticated")
            << ended << local << "Media Failure" << 488 << ""
            << "Call ended: the audio connection could not be verified";
        QTest::newRow("no audio path") << ended << local << "No Media Path" << 488 << ""
                                       << "Call ended: no audio connection";
        QTest::newRow("far end's BYE for the audio path we miss too")
            << ended << remote << "No Media Path" << 0 << ""
            << "Call ended: no audio connection";
        QTest::newRow("refused answer") << failed << local << "Bad Media Description" << 0 << ""
                                        << "Call failed: Bad Media Description";
        // Ordinary ends need no words.
        QTest::newRow("far end hangs up") << ended << remote << "Terminated" << 0 << ""
                                          << "";
        QTest::newRow("caller gives up") << failed << remote << "Canceled" << 0 << ""
                                         << "";
        QTest::newRow("487 after our cancel") << failed << remote << "Canceled" << 487 << "Request Terminated"
                                              << "";
        QTest::newRow("we hang up") << ended << local << "Terminated" << 0 << ""
                                    << "";
        QTest::newRow("we cancel") << failed << local << "Canceled" << 0 << ""
                                   << "";
        QTest::newRow("we decline with 603") << failed << local << "Rejected" << 603 << "Decline"
                                             << "";
        QTest::newRow("we answer busy") << failed << local << "Rejected" << 486 << "Busy Here"
                                        << "";
        QTest::newRow("not an end") << CallStateKind::Progress << remote << "" << 180 << "Ringing"
                                    << "";
    }
    void reasonFromTheEndReport()
    {
        QFETCH(CallStateKind, kind);
        QFETCH(Originator, originator);
        QFETCH(QString, cause);
        QFETCH(int, status);
        QFETCH(QString, phrase);
        QFETCH(QString, reason);
        sipua::CallStateEvent event;
        event.kind = kind;
        event.originator = originator;
        event.cause = cause;
        event.statusCode = status;
        event.reasonPhrase = phrase;
        QCOMPARE(callEndReason(event).value_or(QString()), reason);
        QCOMPARE(callEndReason(event).has_value(), !reason.isEmpty());
    }

    // A transfer's failure as the engine reports it: the far end's status line, or our own text.
    void wordsForARefusedTransfer_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("words");
        QTest::newRow("target busy") << "SIP/2.0 486 Busy Here"
                                     << "Busy";
        QTest::newRow("target not found") << "SIP/2.0 404 Not Found"
                                          << "Number not found";
        QTest::newRow("busy everywhere") << "SIP/2.0 600 Busy Everywhere"
                                         << "Busy";
        QTest::newRow("declined: its own phrase") << "SIP/2.0 603 Decline"
                                                  << "603 Decline";
        QTest::newRow("no phrase") << "SIP/2.0 480"
                                   << "480";
        QTest::newRow("a success is no refusal") << "SIP/2.0 200 OK"
                                                 << "";
        QTest::newRow("timed out") << "Transfer timed out"
                                   << "";
        QTest::newRow("never sent") << "Failed to initiate transfer"
                                    << "";
    }
    void wordsForARefusedTransfer()
    {
        QFETCH(QString, reported);
        QFETCH(QString, words);
        QCOMPARE(transferRefusal(reported).value_or(QString()), words);
        QCOMPARE(transferRefusal(reported).has_value(), !words.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCallEndReason)
#include "test_call_end_reason.moc"
