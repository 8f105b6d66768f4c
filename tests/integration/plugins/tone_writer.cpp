// Writes the tone asset that the player test reads from its resources.
#include "test_tone.h"

#include <QFile>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    return file.write(makeToneWav(atoi(argv[2]))) > 0 ? 0 : 1;
}
