/*
 * Checks that a stop signal raised in the middle of a configuration write is held back until the
 * write's last transfer is over. The scripted adapter calls back on each transfer: the first
 * callback raises the signal, and the callbacks count the transfers that find the handler's flag
 * already set.
 */
#include <QtTest>

#include <csignal>

#include "cli/adapter_session.h"
#include "link/reports.h"
#include "support/scripted_adapter.h"

using namespace tmv14;

namespace {

volatile std::sig_atomic_t caught = 0;

void Catch(int signal) {
    caught = signal;
}

}  // namespace

class TestAdapterSession : public QObject {
    Q_OBJECT

private slots:
    void stopSignalWaitsForTheReadBack_data();
    void stopSignalWaitsForTheReadBack();
};

void TestAdapterSession::stopSignalWaitsForTheReadBack_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// The signal comes with the first report; its handler may run only once the read-back is done.
void TestAdapterSession::stopSignalWaitsForTheReadBack() {
    QFETCH(int, signal);
    struct sigaction handler {
    }, previous{};
    handler.sa_handler = Catch;
    sigaction(signal, &handler, &previous);
    caught = 0;

    ScriptedAdapter adapter(0x3A70);
    int transfers = 0;
    int transfersAfterHandler = 0;
    adapter.onTransfer = [&] {
        if (++transfers == 1) {
            std::raise(signal);
        }
        // The signal's number is nonzero, so a handler that ran early adds one here, even during
        // the raising transfer itself.
        transfersAfterHandler += caught ? 1 : 0;
    };
    cli::WriteWholly(adapter, adapter.Handle(), I2cAddress(0x10), {1, 2, 3, 4});
    sigaction(signal, &previous, nullptr);

    QVERIFY(transfers > 1);
    QCOMPARE(transfersAfterHandler, 0);
    QCOMPARE(int(caught), signal);
}

QTEST_APPLESS_MAIN(TestAdapterSession)
#include "test_adapter_session.moc"
