#include <QCoreApplication>
#include <QTest>

#include "SpeechEngine.h"

namespace {

// What Qt said of threads while the application object was made.
QStringList warnings;

void keepWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains(u"thread", Qt::CaseInsensitive))
        warnings.append(message);
}

} // namespace

// The desktop program starts the speech engine before its application object: the engine's worker,
// which loads its module through Qt meanwhile, must not be taken for the program's main thread.
class tst_SpeechFirst final : public QObject {
    Q_OBJECT

private slots:
    void applicationMadeOnTheMainThread() {
        QVERIFY(speech::SpeechEngine::isInstalled());
        QCOMPARE(warnings, QStringList());
    }
};

int main(int argc, char** argv) {
    // Waits until the worker has loaded the engine, then makes the application object.
    speech::SpeechEngine::isInstalled();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(previous);
    tst_SpeechFirst test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SpeechFirst.moc"
