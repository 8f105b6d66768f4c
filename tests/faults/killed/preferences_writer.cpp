// Writes preferences through the application's own store as fast as it can, into the given
// file, as a user changing settings would: a number, a flag and a long text per round. Prints
// "wrote <n>" once round n is stored; runs until it is killed.
#include <settings_preferences.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (application.arguments().size() != 2) {
        std::fprintf(stderr, "usage: preferences_writer <file>\n");
        return 2;
    }
    olvex::plugins::SettingsPreferences preferences(application.arguments().at(1));
    for (int round = 0;; ++round) {
        preferences.setValue(QStringLiteral("round"), round);
        preferences.setValue(QStringLiteral("muted"), round % 2 == 1);
        preferences.setValue(
            QStringLiteral("note_%1").arg(round % 20), QString(2000, QChar(u'a' + round % 26)));
        std::printf("wrote %d\n", round);
        std::fflush(stdout);
    }
}
