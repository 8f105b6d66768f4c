#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace olvex::test {

// Runs a command to its end (10 s at most), `input` on its standard input; false with its error
// output in `error` otherwise.
bool runCommand(const QStringList &command, QString *error, const QByteArray &input = {});

} // namespace olvex::test
