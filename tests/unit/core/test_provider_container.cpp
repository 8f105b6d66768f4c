/*
 * A ProviderContainer builds values on first read, keeps them, and drops them on invalidate. The
 * providers below make Counter objects whose constructor raises s_builds, so a test can tell a
 * kept instance from a rebuilt one. That count is shared by the tests, and init() sets it back to
 * zero before each of them.
 */
#include "core/state/provider_container.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace olvex;

namespace {

int s_builds = 0;

struct Counter : QObject {
    explicit Counter(int start)
        : value(start)
    {
        ++s_builds;
    }
    int value;
};

const Provider<Counter> counterProvider { "counterProvider",
    [](ProviderContainer &) { return makeProvided<Counter>(1); } };
// Reads its dependency through the container it is given, so reading this provider first also
// builds the counter.
const Provider<int> doubledProvider { "doubledProvider",
    [](ProviderContainer &c) { return std::make_shared<int>(c.read(counterProvider).value * 2); } };
const ProviderFamily<Counter, int> counterFamily { "counterFamily",
    [](ProviderContainer &, const int &key) { return makeProvided<Counter>(key); } };

} // namespace

class TestProviderContainer : public QObject {
    Q_OBJECT
private slots:
    void init() { s_builds = 0; }

    void createsLazilyOnceAndResolvesDependencies()
    {
        ProviderContainer c;
        // Asking whether an instance exists must not build it; the build count of 1 further down
        // relies on that.
        QVERIFY(!c.exists(counterProvider));
        QCOMPARE(c.read(doubledProvider), 2);
        QCOMPARE(s_builds, 1);
        c.read(counterProvider).value = 5;
        QCOMPARE(c.read(counterProvider).value, 5);
        QCOMPARE(s_builds, 1);
    }

    void invalidateGivesFreshInstanceAndSignals()
    {
        ProviderContainer c;
        // A QPointer turns null when its object is deleted, which lets the test watch the old
        // instance after the container has dropped it.
        QPointer<Counter> first = &c.read(counterProvider);
        first->value = 9;
        QSignalSpy spy(&c, &ProviderContainer::invalidated);
        c.invalidate(counterProvider);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("counterProvider"));
        QCOMPARE(c.read(counterProvider).value, 1);
        QCOMPARE(s_builds, 2);
        // The dropped QObject goes away on the event loop, not under a caller's feet.
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 1000);
        // The read above built a new instance, so this call drops it and brings the signal count
        // from 1 to 2.
        c.invalidate(counterProvider);
        c.invalidate(counterProvider);
        QCOMPARE(spy.count(), 2); // a second drop of an absent instance is silent
    }

    void familyKeysByValueAndInvalidatesAsWhole()
    {
        ProviderContainer c;
        QCOMPARE(c.read(counterFamily, 3).value, 3);
        QCOMPARE(c.read(counterFamily, 4).value, 4);
        c.read(counterFamily, 3).value = 30;
        QCOMPARE(c.read(counterFamily, 3).value, 30);
        QCOMPARE(s_builds, 2);
        // Drops the instances of both keys. Reading key 3 again starts from 3 instead of 30 and is
        // the third build; key 4 is not read again, so it adds none.
        c.invalidate(counterFamily);
        QCOMPARE(c.read(counterFamily, 3).value, 3);
        QCOMPARE(s_builds, 3);
    }
};

QTEST_GUILESS_MAIN(TestProviderContainer)
#include "test_provider_container.moc"
