/*
 * Writes files with known bytes into a temporary directory, passes their URLs through
 * LocalFileDrop and compares the PickedFile list that comes back. The write() helper makes a file
 * and yields its URL, and read() blocks until the asynchronous call is done, so the slots can
 * compare plain lists. The directory is shared by the slots and their rows, and a name that is
 * used again is overwritten.
 */
#include <local_file_drop.h>

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using olvex::platform::PickedFile;

// Reading dropped items: local files in order, a size cap that keeps large files out of
// memory, and items that are no readable file left out.
class TestFileDrop : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QUrl write(const QString &name, const QByteArray &bytes)
    {
        // WriteOnly truncates, so "Photo.JPG" holds just the current row's bytes. The QFile closes
        // on return, which puts the content on disk before anything reads it.
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    }

    QList<PickedFile> read(QList<QUrl> urls, qint64 cap)
    {
        olvex::plugins::LocalFileDrop drop;
        // waitFor runs an event loop until the task ends, so the local drop object outlives the
        // coroutine that uses it.
        return QCoro::waitFor(drop.read(std::move(urls), cap));
    }

private slots:
    void readsFilesUpToTheCap_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("read");
        QTest::newRow("small") << 10 << qint64(1000) << true;
        QTest::newRow("empty") << 0 << qint64(1000) << true;
        QTest::newRow("exactly the cap") << 1000 << qint64(1000) << true;
        QTest::newRow("one over the cap") << 1001 << qint64(1000) << false;
        QTest::newRow("several slices") << 700 * 1024 << qint64(1024 * 1024) << true;
    }

    void readsFilesUpToTheCap()
    {
        QFETCH(int, bytes);
        QFETCH(qint64, cap);
        QFETCH(bool, read);
        QByteArray content(bytes, Qt::Uninitialized);
        // Fills each byte of the uninitialized array. The pattern repeats every 251 bytes, which
        // fits no power-of-two slice size, so lost or swapped slices show up in the comparison.
        for (int i = 0; i < bytes; ++i)
            content[i] = char(i * 31 % 251);
        const auto files = this->read({ write(QStringLiteral("Photo.JPG"), content) }, cap);

        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].name, QStringLiteral("Photo.JPG"));
        QCOMPARE(files[0].size, qint64(bytes)); // the real size, so a size check still rejects
        // A file over the cap is still listed, with its name and size but with empty bytes.
        QCOMPARE(files[0].bytes, read ? content : QByteArray());
    }

    void unreadableItemsAreLeftOut()
    {
        const QUrl first = write(QStringLiteral("a.txt"), "first");
        const QUrl last = write(QStringLiteral("b.txt"), "last");
        QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
        // The three unusable items stand between the two good ones, so the result also shows that
        // skipping them neither ends the read nor changes the order.
        const QList<QUrl> urls { first, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("folder"))),
            QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.txt"))),
            QUrl(QStringLiteral("https://example.com/c.txt")), last };

        const auto files = read(urls, 1000);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].bytes, QByteArray("first"));
        QCOMPARE(files[1].bytes, QByteArray("last"));
    }
};

QTEST_GUILESS_MAIN(TestFileDrop)
#include "tst_file_drop.moc"
