#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>

#include <functional>

#include <unistd.h>

namespace olvex::testing {

// For a child process of a test: quits once the test closes its standard input, so that no child
// outlives the test that started it. Each byte the test writes meanwhile goes to `onByte`.
inline void quitOnClosedInput(QCoreApplication &application, std::function<void(char)> onByte = {})
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &application);
    QObject::connect(
        input, &QSocketNotifier::activated, &application, [&application, onByte = std::move(onByte)] {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                application.quit();
            else if (onByte)
                onByte(byte);
        });
}

} // namespace olvex::testing
