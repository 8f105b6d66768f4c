#pragma once

#include <QHostAddress>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace olvex::test {

// A certificate authority made by openssl for one test run (gone with it), and the server
// certificates it signs. Clients of the run trust it; nothing else ever does.
class TestCa {
public:
    struct Issued {
        QString certificateFile; // PEM
        QString keyFile; // PEM, unencrypted
    };

    TestCa();
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    QString certificateFile() const; // the authority's own certificate (PEM)

    // A server certificate for `address` (its subjectAltName), signed by this authority.
    std::optional<Issued> issue(const QHostAddress &address);

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    int m_issued = 0;
    QString m_error;
};

} // namespace olvex::test
