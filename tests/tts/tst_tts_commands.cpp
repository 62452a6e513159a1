/*
 * Feeds command texts to the form, as if they had just been received, and compares the calls it
 * then makes on its voice. A fake voice writes each call down as one line of text. Most tests are
 * tables: a row holds a list of commands and the calls expected from the last one, while the
 * commands before it only bring the form into some state. Every row gets a new form, so nothing is
 * remembered from one row to the next.
 */
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "frmMain.h"

using namespace Qt::StringLiterals;
using ttsprog::frmMain;

namespace {

// A voice that writes down every call the form makes of it, one line each.
class FakeVoice final : public ttsprog::TtsVoice {
    Q_OBJECT

public:
    // Entries stand in the order of the calls, so comparing the list checks the order as well.
    QStringList calls;

    // Leaves no entry in calls, unlike the other methods, so a row cannot tell whether the form
    // asked for the list.
    QStringList voiceDescriptions() const override { return {u"Alpha"_s, u"Beta"_s}; }
    bool setRate(int rate) override { return note(u"rate "_s + QString::number(rate)); }
    bool setVoice(int index) override { return note(u"voice "_s + QString::number(index)); }
    bool setFormat(int formatType) override { return note(u"format "_s + QString::number(formatType)); }
    bool setAudioOutput(int index) override { return note(u"output "_s + QString::number(index)); }
    // Gives 0 for an empty text and otherwise 1, 2, 3 and so on. The text comes last in the entry,
    // so a stop is written as "speak 2 " with a blank at its end.
    int speak(const QString& text, int flags) override {
        note(u"speak "_s + QString::number(flags) + u' ' + text);
        return text.isEmpty() ? 0 : ++m_streams;
    }
    // Paths under /unwritable cannot be created, nor can a file with no name.
    bool openOutputFile(const QString& path, int formatType) override {
        // Noted before the path is judged, so a refused file shows up in the calls too.
        note(u"open "_s + path + u' ' + QString::number(formatType));
        return !path.isEmpty() && !path.startsWith(u"/unwritable/");
    }
    void closeOutputFile() override { note(u"close"_s); }

private:
    // Returns true so that each setter can note its call and report success in one expression.
    bool note(const QString& call) {
        calls.append(call);
        return true;
    }
    int m_streams = 0;
};

// "Say:" with its four number fields.
QString say(const QString& text, const QString& device, const QString& rate, const QString& voice,
            const QString& format) {
    // The fields follow the text in a fixed order, parted by CR LF: Hello, 0, 2, 1, 6 becomes
    // "Say:Hello\r\n0\r\n2\r\n1\r\n6".
    return u"Say:"_s + text + u"\r\n" + device + u"\r\n" + rate + u"\r\n" + voice + u"\r\n" + format;
}

} // namespace

// The speech program's commands as its form takes them, with a voice that shows each call made.
class tst_tts_commands final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void simpleCommands_data();
    void simpleCommands() { runCommands(); }
    void sayFields_data();
    void sayFields() { runCommands(); }
    void rememberedValues_data();
    void rememberedValues() { runCommands(); }
    void speakToFile_data();
    void speakToFile() { runCommands(); }
    void commandLogKeepsEveryText();
    void withoutEngineNothingIsSpoken();

private:
    // The names must be the same as those runCommands fetches.
    void addColumns();
    // Sends the row's commands; the calls the last of them makes are the row's expectation.
    void runCommands();

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<frmMain> m_form;
    // The form owns the voice; this pointer is good only as long as m_form lives.
    FakeVoice* m_voice = nullptr;
};

void tst_tts_commands::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    // Cleared first, so the check after Form_Load proves that this form has asked for its voice.
    m_voice = nullptr;
    m_form = std::make_unique<frmMain>([this] {
        auto voice = std::make_unique<FakeVoice>();
        // The address is taken before ownership passes to the form, as it cannot be reached from
        // here afterwards.
        m_voice = voice.get();
        return voice;
    });
    m_form->Form_Load();
    QVERIFY(m_voice);
    QCOMPARE(m_form->colVoices, QStringList({u"Alpha"_s, u"Beta"_s}));
    // Every name is followed by CR LF, the last one included.
    QCOMPARE(m_form->GetVoicesList(), u"Alpha\r\nBeta\r\n"_s);
}

void tst_tts_commands::cleanup() {
    // The form goes first, while its folder and the variable naming it still exist.
    m_form.reset();
    m_home.reset();
    qunsetenv("VELLUMOR_HOME");
}

void tst_tts_commands::addColumns() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("calls");
}

void tst_tts_commands::runCommands() {
    QFETCH(QStringList, commands);
    QFETCH(QStringList, calls);
    for (const QString& command : commands) {
        // Emptied before each command, so what remains after the loop belongs to the last one
        // alone.
        m_voice->calls.clear();
        m_form->uDat_Received(command);
    }
    QCOMPARE(m_voice->calls, calls);
}

void tst_tts_commands::simpleCommands_data() {
    addColumns();
    // Choosing a device takes three calls, with the format set both before and after the output.
    // "DEV:" and "Say:" share this pattern.
    const QStringList route6 = {u"format 6"_s, u"output 0"_s, u"format 6"_s};
    QTest::newRow("rate") << QStringList{u"SRT:5"_s} << QStringList{u"rate 5"_s};
    // Blanks around a number are ignored and a half goes to the even neighbour, so 2.5 becomes 2,
    // not 3.
    QTest::newRow("rate with blanks and a half") << QStringList{u"SRT: 2.5 "_s} << QStringList{u"rate 2"_s};
    QTest::newRow("rate without value") << QStringList{u"SRT:"_s} << QStringList();
    // 40000 is above 32767, the largest signed 16-bit value. The command is dropped, not clamped.
    QTest::newRow("rate beyond 16 bits") << QStringList{u"SRT:40000"_s} << QStringList();
    QTest::newRow("voice") << QStringList{u"SVC:1"_s} << QStringList{u"voice 1"_s};
    QTest::newRow("voice in letters") << QStringList{u"SVC:one"_s} << QStringList();
    QTest::newRow("device") << QStringList{u"DEV:2"_s}
                            << QStringList{u"format 6"_s, u"output 2"_s, u"format 6"_s};
    // A device that is no number does not cancel the command: the last device is applied again,
    // which is 0 in a new form.
    QTest::newRow("device in letters before any") << QStringList{u"DEV:abc"_s} << route6;
    QTest::newRow("device in letters applies the last again")
        << QStringList{u"DEV:2"_s, u"DEV:abc"_s} << QStringList{u"format 6"_s, u"output 2"_s, u"format 6"_s};
    QTest::newRow("device after u-law")
        << QStringList{u"Fmt:1"_s, u"DEV:3"_s} << QStringList{u"format 49"_s, u"output 3"_s, u"format 49"_s};
    // "Fmt:0" does not switch u-law off again, so the device is still set up with format 49.
    QTest::newRow("u-law stays on") << QStringList{u"Fmt:1"_s, u"Fmt:0"_s, u"DEV:0"_s}
                                    << QStringList{u"format 49"_s, u"output 0"_s, u"format 49"_s};
    // This value is compared as text: the blank in " 1" is not trimmed here, although number
    // fields allow it.
    QTest::newRow("u-law only for exactly 1") << QStringList{u"Fmt:11"_s, u"Fmt: 1"_s, u"DEV:0"_s} << route6;
    QTest::newRow("stop") << QStringList{u"Stp:"_s} << QStringList{u"speak 2 "_s};
    QTest::newRow("too short") << QStringList{u"SR"_s} << QStringList();
    QTest::newRow("empty") << QStringList{QString()} << QStringList();
    QTest::newRow("unknown prefix") << QStringList{u"Hey:1"_s} << QStringList();
    QTest::newRow("voices asked") << QStringList{u"GVC:"_s} << QStringList();
}

void tst_tts_commands::sayFields_data() {
    addColumns();
    // The full sequence for a new form: route the output, set the rate, set the voice, then speak.
    // The speak call must come last for the settings to apply to this text.
    const QStringList hello = {u"format 6"_s, u"output 0"_s, u"format 6"_s,
                               u"rate 2"_s,   u"voice 1"_s,  u"speak 11 Hello"_s};
    QTest::newRow("five lines") << QStringList{say(u"Hello"_s, u"0"_s, u"2"_s, u"1"_s, u"6"_s)} << hello;
    // Lines after the fifth are ignored, while fewer than five drop the whole command.
    QTest::newRow("seven lines") << QStringList{say(u"Hello"_s, u"0"_s, u"2"_s, u"1"_s, u"6"_s) +
                                                u"\r\nx\r\ny"_s}
                                 << hello;
    QTest::newRow("four lines") << QStringList{u"Say:Hello\r\n0\r\n2\r\n1"_s} << QStringList();
    QTest::newRow("three lines") << QStringList{u"Say:Hello\r\n0\r\n2"_s} << QStringList();
    QTest::newRow("prefix alone") << QStringList{u"Say:"_s} << QStringList();
    QTest::newRow("lower-case prefix") << QStringList{u"say:Hello\r\n0\r\n2\r\n1\r\n6"_s} << QStringList();
    // One unreadable field stops everything: the output and format before it are not applied
    // either.
    QTest::newRow("letter for the rate")
        << QStringList{say(u"Hello"_s, u"0"_s, u"x"_s, u"1"_s, u"6"_s)} << QStringList();
    QTest::newRow("empty voice field")
        << QStringList{say(u"Hello"_s, u"0"_s, u"2"_s, QString(), u"6"_s)} << QStringList();
    // One more than a signed 16-bit number can hold.
    QTest::newRow("format beyond 16 bits")
        << QStringList{say(u"Hello"_s, u"0"_s, u"2"_s, u"1"_s, u"32768"_s)} << QStringList();
    // One more than a signed 32-bit number can hold; the output field has a wider range than the
    // format.
    QTest::newRow("output beyond 32 bits")
        << QStringList{say(u"Hello"_s, u"2147483648"_s, u"2"_s, u"1"_s, u"6"_s)} << QStringList();
    // Rounding to the even neighbour again: 1.5 becomes 2, -2.5 becomes -2, and 0.4 becomes 0.
    QTest::newRow("blanks and fractions")
        << QStringList{say(u"Hi"_s, u" 1.5 "_s, u"-2.5"_s, u"0.4"_s, u"6"_s)}
        << QStringList{u"format 6"_s, u"output 2"_s, u"format 6"_s,
                       u"rate -2"_s,  u"voice 0"_s,  u"speak 11 Hi"_s};
    // Only CR LF parts the fields, so a text may contain line feeds. All the numbers are 0 here,
    // which a new form takes as unchanged, so only the voice is set before speaking.
    QTest::newRow("a lone LF does not cut")
        << QStringList{say(u"Hi\nthere"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s)}
        << QStringList{u"voice 0"_s, u"speak 11 Hi\nthere"_s};
    // An empty text is still passed on to speak, unlike in "STW:", which then does nothing.
    QTest::newRow("empty text") << QStringList{say(QString(), u"0"_s, u"0"_s, u"0"_s, u"0"_s)}
                                << QStringList{u"voice 0"_s, u"speak 11 "_s};
}

// The form remembers output, format and rate from the last "Say:" and skips the calls when they
// come again. The voice is not remembered in this way and is set each time.
void tst_tts_commands::rememberedValues_data() {
    addColumns();
    const QStringList spokenB = {u"voice 0"_s, u"speak 11 B"_s};
    QTest::newRow("first output 0 and format 0 change nothing")
        << QStringList{say(u"B"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s)} << spokenB;
    // The comparison is with the last "Say:", not with what is in force: both texts ask for rate
    // 0, so the 5 set between them stays and B is spoken with it.
    QTest::newRow("same rate as the last keeps the rate set since")
        << QStringList{say(u"A"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s), u"SRT:5"_s,
                       say(u"B"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s)}
        << spokenB;
    QTest::newRow("another rate is set") << QStringList{say(u"A"_s, u"0"_s, u"3"_s, u"0"_s, u"0"_s),
                                                        say(u"B"_s, u"0"_s, u"4"_s, u"0"_s, u"0"_s)}
                                         << QStringList{u"rate 4"_s, u"voice 0"_s, u"speak 11 B"_s};
    // The same holds for the device: B asks for output 1 as A did, so no routing happens and
    // device 2 stays in use.
    QTest::newRow("same output and format keep the device set since")
        << QStringList{say(u"A"_s, u"1"_s, u"0"_s, u"0"_s, u"6"_s), u"DEV:2"_s,
                       say(u"B"_s, u"1"_s, u"0"_s, u"0"_s, u"6"_s)}
        << spokenB;
    // Output and format are compared together; a change of either one brings all three calls.
    QTest::newRow("another format routes again")
        << QStringList{say(u"A"_s, u"1"_s, u"0"_s, u"0"_s, u"6"_s),
                       say(u"B"_s, u"1"_s, u"0"_s, u"0"_s, u"22"_s)}
        << QStringList{u"format 22"_s, u"output 1"_s, u"format 22"_s, u"voice 0"_s, u"speak 11 B"_s};
    QTest::newRow("negative output keeps output and format")
        << QStringList{say(u"B"_s, u"-1"_s, u"0"_s, u"0"_s, u"6"_s)} << spokenB;
    // Had the middle command stored its format 22, the last one, asking for 6, would route again.
    // It does not, so output 1 and format 6 are still remembered.
    QTest::newRow("negative output leaves the remembered values")
        << QStringList{say(u"A"_s, u"1"_s, u"0"_s, u"0"_s, u"6"_s),
                       say(u"A"_s, u"-1"_s, u"0"_s, u"0"_s, u"22"_s),
                       say(u"B"_s, u"1"_s, u"0"_s, u"0"_s, u"6"_s)}
        << spokenB;
    QTest::newRow("after a wave file the remembered output is not applied again")
        << QStringList{say(u"A"_s, u"1"_s, u"0"_s, u"0"_s, u"6"_s), u"SFS:/tmp/a.wav"_s, u"STW:A"_s,
                       say(u"B"_s, u"1"_s, u"0"_s, u"0"_s, u"6"_s)}
        << spokenB;
    // "Fmt:1" affects "DEV:" and wave files, but "Say:" brings its own format, here 6.
    QTest::newRow("u-law is not looked at")
        << QStringList{u"Fmt:1"_s, say(u"B"_s, u"1"_s, u"0"_s, u"0"_s, u"6"_s)}
        << QStringList{u"format 6"_s, u"output 1"_s, u"format 6"_s, u"voice 0"_s, u"speak 11 B"_s};
}

void tst_tts_commands::speakToFile_data() {
    addColumns();
    // The file is opened only when the text arrives. Flags 0 make speak return when the text is
    // finished, so the file can be closed right after it, and then the voice goes back to its
    // device.
    QTest::newRow("PCM file") << QStringList{u"SFS:/tmp/a.wav"_s, u"STW:Hello"_s}
                              << QStringList{u"open /tmp/a.wav 6"_s, u"speak 0 Hello"_s, u"close"_s,
                                             u"output 0"_s};
    QTest::newRow("u-law file") << QStringList{u"Fmt:1"_s, u"SFS:/tmp/a.wav"_s, u"STW:Hello"_s}
                                << QStringList{u"open /tmp/a.wav 49"_s, u"speak 0 Hello"_s, u"close"_s,
                                               u"output 0"_s};
    // The blank after the colon belongs to the path, hence the two blanks in the expected entry.
    QTest::newRow("path kept as given")
        << QStringList{u"SFS: My File"_s, u"STW:Hi"_s}
        << QStringList{u"open  My File 6"_s, u"speak 0 Hi"_s, u"close"_s, u"output 0"_s};
    // The text is checked before the file is opened, so no empty file is made.
    QTest::newRow("empty text") << QStringList{u"SFS:/tmp/a.wav"_s, u"STW:"_s} << QStringList();
    // After a failed open there is nothing to close, but the output is still set back to the
    // device.
    QTest::newRow("file not created: nothing spoken")
        << QStringList{u"SFS:/unwritable/a.wav"_s, u"STW:Hello"_s}
        << QStringList{u"open /unwritable/a.wav 6"_s, u"output 0"_s};
    QTest::newRow("no file named") << QStringList{u"STW:Hello"_s} << QStringList{u"open  6"_s, u"output 0"_s};
}

void tst_tts_commands::commandLogKeepsEveryText() {
    // One text is too short, one lacks fields, one has a bad number and one an unknown prefix: the
    // log takes them in before they are judged.
    const QStringList texts = {u"Sa"_s, u"Say:x\r\n0"_s, u"SRT:abc"_s, u"Hey:1"_s, u"GVC:"_s};
    for (const QString& text : texts)
        m_form->uDat_Received(text);
    QCOMPARE(m_form->Text1, texts.join(u"\r\n"_s) + u"\r\n"_s);

    // A long session keeps its latest commands.
    const QString big(100 * 1024, u'x');
    m_form->uDat_Received(big);
    m_form->uDat_Received(u"Stp:"_s);
    // The big text alone has 102400 characters. A log that ends with both commands and is still
    // shorter than that must have been cut at its front.
    QVERIFY(m_form->Text1.endsWith(u"x\r\nStp:\r\n"_s));
    QVERIFY(m_form->Text1.size() < big.size());
}

void tst_tts_commands::withoutEngineNothingIsSpoken() {
    // The factory returns no voice, as when the engine is missing. This form is separate from the
    // one init made.
    frmMain form([] { return std::unique_ptr<ttsprog::TtsVoice>(); });
    form.Form_Load();
    QVERIFY(form.colVoices.isEmpty());
    QVERIFY(form.GetVoicesList().isEmpty());
    const QString wave = m_home->filePath(u"out.wav"_s);
    // Each command here would normally reach the voice or its list, so each has to cope with there
    // being none.
    const QStringList commands = {say(u"Hello"_s, u"0"_s, u"2"_s, u"1"_s, u"6"_s),
                                  u"SRT:1"_s,
                                  u"SVC:1"_s,
                                  u"DEV:1"_s,
                                  u"Stp:"_s,
                                  u"SFS:"_s + wave,
                                  u"STW:Hello"_s,
                                  u"GVC:"_s};
    for (const QString& command : commands)
        form.uDat_Received(command);
    // Without a voice even the wave file must not be created.
    QVERIFY(!QFile::exists(wave));
    QVERIFY(form.IsLoaded());
}

QTEST_GUILESS_MAIN(tst_tts_commands)
#include "tst_tts_commands.moc"
