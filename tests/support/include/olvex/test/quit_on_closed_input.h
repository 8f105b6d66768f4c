#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

namespace olvex::testing {

// For a child process of a test: quits once the test closes its standard input, so that no child
// outlives the test that started it.
inline void quitOnClosedInput(QCoreApplication &application)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &application);
    QObject::connect(input, &QSocketNotifier::activated, &application, [&application] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            application.quit();
    });
}

} // namespace olvex::testing
