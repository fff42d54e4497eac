#include <qcoro/qcorosignal.h>
#include <QTest>

#include <stdexcept>

#include "core/guarded.h"
#include "support/await.h"
#include "support/test_main.h"

namespace test_guarded {

namespace {

// What a wait waits for: the test opens it once it has done what the wait must outlive.
class Gate : public QObject {
    Q_OBJECT

signals:
    void opened();
};

// An object that its callbacks reach; `reached` outlives it.
class Owner : public QObject {
    Q_OBJECT

public:
    explicit Owner(int* reached) : reached_(reached) {}
    void reach(int amount) { *reached_ += amount; }
    QString name() const { return QStringLiteral("owner"); }
    QCoro::Task<int> count() { co_return *reached_; }

private:
    int* reached_;
};

QCoro::Task<int> answerWhenOpened(Gate* gate, bool fails) {
    co_await qCoro(gate, &Gate::opened);
    if (fails) {
        throw std::runtime_error("refused");
    }
    co_return 7;
}

bool isObjectGone(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ObjectGone&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

class GuardedTest : public QObject {
    Q_OBJECT

private slots:
    void aWaitGoesOnOnlyWhileItsObjectLives_data();
    void aWaitGoesOnOnlyWhileItsObjectLives();
    void resultOrFailureKeepsEither();
    void callbacksReachTheirObjectOnlyWhileItLives();
};

void GuardedTest::aWaitGoesOnOnlyWhileItsObjectLives_data() {
    QTest::addColumn<bool>("objectGoes");
    QTest::addColumn<bool>("taskFails");
    QTest::newRow("lives, answered") << false << false;
    QTest::newRow("lives, failed") << false << true;
    // The object's end wins over the task's own: nothing of the object's code runs on.
    QTest::newRow("gone, answered") << true << false;
    QTest::newRow("gone, failed") << true << true;
}

void GuardedTest::aWaitGoesOnOnlyWhileItsObjectLives() {
    QFETCH(bool, objectGoes);
    QFETCH(bool, taskFails);
    Gate gate;
    auto* object = new QObject;
    RunningTask<int> waiting(guarded(object, answerWhenOpened(&gate, taskFails)));
    QVERIFY(!waiting.done);
    if (objectGoes) {
        delete object;
    }
    emit gate.opened();
    QTRY_VERIFY(waiting.done);
    if (objectGoes) {
        QVERIFY(isObjectGone(waiting.failure));
        return;
    }
    delete object;
    if (taskFails) {
        QVERIFY(waiting.failure && !isObjectGone(waiting.failure));
    } else {
        QVERIFY(!waiting.failure);
        QCOMPARE(waiting.value, std::optional<int>(7));
    }
}

void GuardedTest::resultOrFailureKeepsEither() {
    for (const bool fails : {false, true}) {
        Gate gate;
        RunningTask<ResultOrFailure<int>> waiting(resultOrFailure(answerWhenOpened(&gate, fails)));
        emit gate.opened();
        QTRY_VERIFY(waiting.done);
        QVERIFY(!waiting.failure);
        QCOMPARE(waiting.value->result, fails ? std::nullopt : std::optional<int>(7));
        QCOMPARE(bool(waiting.value->failure), fails);
    }
}

// Callbacks made with whileAlive, as code that calls them after waits of its own holds them.
void GuardedTest::callbacksReachTheirObjectOnlyWhileItLives() {
    int reached = 0;
    auto* owner = new Owner(&reached);
    const std::function<void(int)> reach =
        whileAlive(owner, [](Owner& object, int amount) { object.reach(amount); });
    const std::function<QString()> name =
        whileAlive(owner, [](const Owner& object) { return object.name(); });
    const std::function<QCoro::Task<int>()> count =
        whileAlive(owner, [](Owner& object) { return object.count(); });

    reach(2);
    QCOMPARE(reached, 2);
    QCOMPARE(name(), QStringLiteral("owner"));
    QCOMPARE(awaitTask(count()), 2);

    delete owner;
    reach(3);
    QCOMPARE(reached, 2);
    QCOMPARE(name(), QString());
    // A task ends as a guarded wait does once its object went.
    QVERIFY(isObjectGone(failureOf(count())));
}

ORVANE_TEST_MAIN(GuardedTest)
#include "test_guarded.moc"
}  // namespace test_guarded
