#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace olvex::testing {

// The figures of one fault scenario, printed as its one line when the scenario ends: a check
// that fails on the way leaves `survived` false, so the line says so.
struct ScenarioReport {
    explicit ScenarioReport(QString name)
        : name(std::move(name))
    {
    }
    ~ScenarioReport()
    {
        std::printf("scenario %s: survived %s, recovery %lld ms, lost %d\n", qPrintable(name),
            survived ? "yes" : "no", static_cast<long long>(recoveryMs), lost);
        std::fflush(stdout);
    }
    ScenarioReport(const ScenarioReport &) = delete;
    ScenarioReport &operator=(const ScenarioReport &) = delete;

    // From the end of the fault (the peer back, the process continued) to the user's view right again.
    void faultEnded() { m_since.start(); }
    void recovered() { recoveryMs = m_since.isValid() ? m_since.elapsed() : -1; }

    QString name;
    bool survived = false;
    qint64 recoveryMs = -1;
    int lost = 0;

private:
    QElapsedTimer m_since;
};

} // namespace olvex::testing
