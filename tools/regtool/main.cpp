// regtool: the administrator's tool over the settings database, in the manner of the platform's
// reg tool. Keys are full paths from the root, e.g. "HKLM\SOFTWARE\Brivane\Vellumor 1.1\Language".

#include <algorithm>
#include <optional>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QtEndian>

#include "CodePage.h"
#include "RegistryRoutines.h"
#include "SettingsDatabase.h"

namespace {

namespace reg = common::registry;

const QString NotFoundText =
    QStringLiteral("The system was unable to find the specified registry key or value.");

// One buffered stream shared by all commands, made at the first call. What is written may wait in
// the buffer until fail() or main() flushes it.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// Flushes standard output first, so that results already written come before the error. Returns
// the code, which lets a caller report and leave in one statement: 1 for an operation that failed,
// 2 for a wrong call.
int fail(const QString& message, int code = 1) {
    out().flush();
    QTextStream(stderr) << "ERROR: " << message << Qt::endl;
    return code;
}

int usage() {
    return fail(
        QStringLiteral("Invalid syntax.\n"
                       "Usage: regtool query KEY [VALUE]\n"
                       "       regtool add KEY VALUE DATA|- [--type REG_SZ|REG_EXPAND_SZ|REG_MULTI_SZ|"
                       "REG_DWORD|REG_BINARY] [--protected] [--create]\n"
                       "       regtool delete KEY [VALUE]\n"
                       "       regtool export KEY"),
        2);
}

// A parsed key: the handle and path go to the registry calls, the root's name serves only for
// display.
struct KeyPath {
    qint32 hkey = 0;
    QString rootName;
    QString path; // below the root, without leading or trailing backslashes

    // A root alone gets no trailing backslash.
    QString full() const { return path.isEmpty() ? rootName : rootName + u'\\' + path; }
};

std::optional<KeyPath> parseKey(const QString& text) {
    static const struct {
        const char16_t* shortName;
        const char16_t* longName;
        qint32 hkey;
    } roots[] = {
        {u"HKLM", u"HKEY_LOCAL_MACHINE", RegistryRoutines::HKEY_LOCAL_MACHINE},
        {u"HKCU", u"HKEY_CURRENT_USER", RegistryRoutines::HKEY_CURRENT_USER},
        {u"HKCR", u"HKEY_CLASSES_ROOT", RegistryRoutines::HKEY_CLASSES_ROOT},
    };
    const qsizetype slash = text.indexOf(u'\\');
    const QString head = slash < 0 ? text : text.left(slash);
    for (const auto& root : roots) {
        if (head.compare(QStringView(root.shortName), Qt::CaseInsensitive) == 0 ||
            head.compare(QStringView(root.longName), Qt::CaseInsensitive) == 0) {
            QStringList rest =
                slash < 0 ? QStringList() : text.mid(slash + 1).split(u'\\', Qt::SkipEmptyParts);
            return KeyPath{root.hkey, QString::fromUtf16(root.longName), rest.join(u'\\')};
        }
    }
    return std::nullopt;
}

// parseType() compares against these names, so a change here also changes what --type accepts. A
// type without a name is shown by its number.
QString typeName(qint32 type) {
    switch (type) {
    case RegistryRoutines::REG_SZ:
        return QStringLiteral("REG_SZ");
    case RegistryRoutines::REG_EXPAND_SZ:
        return QStringLiteral("REG_EXPAND_SZ");
    case RegistryRoutines::REG_BINARY:
        return QStringLiteral("REG_BINARY");
    case RegistryRoutines::REG_DWORD:
        return QStringLiteral("REG_DWORD");
    case RegistryRoutines::REG_MULTI_SZ:
        return QStringLiteral("REG_MULTI_SZ");
    default:
        return u"REG_TYPE_" + QString::number(type);
    }
}

// Text types without their terminator; MULTI_SZ items joined by a literal \0 as the platform's tool shows
// them.
QString displayData(const reg::StoredValue& value) {
    QByteArray data = value.data;
    switch (value.type) {
    case RegistryRoutines::REG_SZ:
    case RegistryRoutines::REG_EXPAND_SZ:
        // Takes off a single terminator; further zeros are part of the data and stay.
        if (data.endsWith('\0'))
            data.chop(1);
        return common::fromAnsi(data);
    case RegistryRoutines::REG_MULTI_SZ:
        // Both the last item's terminator and the list's own go, so the bytes of a, 0, b, 0, 0 are
        // shown as a\0b.
        while (data.endsWith('\0'))
            data.chop(1);
        return common::fromAnsi(data).replace(QChar(u'\0'), QStringLiteral("\\0"));
    case RegistryRoutines::REG_DWORD:
        // Only four bytes make a number: 10 00 00 00 is shown as 0x10. Any other size is shown as
        // plain hex digits.
        if (data.size() == 4)
            return u"0x" + QString::number(qFromLittleEndian<quint32>(data.constData()), 16);
        [[fallthrough]];
    default:
        return QString::fromLatin1(data.toHex().toUpper());
    }
}

// An empty name stands for the key's default value.
void printValue(const reg::StoredValue& value) {
    const QString name = value.name.isEmpty() ? QStringLiteral("(Default)") : value.name;
    out() << "    " << name << "    " << typeName(value.type) << "    " << displayData(value) << '\n';
}

// With a name, prints that value alone; without one, the key's values and then the full paths of
// its direct subkeys. Everything is read before the first line is written, so a failed read prints
// no half result.
int query(const KeyPath& key, const std::optional<QString>& valueName) {
    if (valueName) {
        const std::optional<reg::StoredValue> value = reg::readValue(key.hkey, key.path, *valueName);
        if (!value)
            return fail(NotFoundText);
        out() << '\n' << key.full() << '\n';
        printValue(*value);
        out() << '\n';
        return 0;
    }
    const auto values = reg::values(key.hkey, key.path);
    const auto subkeys = reg::subkeyNames(key.hkey, key.path);
    if (!values || !subkeys)
        return fail(NotFoundText);
    out() << '\n' << key.full() << '\n';
    for (const reg::StoredValue& value : *values)
        printValue(value);
    out() << '\n';
    for (const QString& subkey : *subkeys)
        out() << key.full() << '\\' << subkey << '\n';
    return 0;
}

// Turns the command line's text into the stored bytes, the reverse of displayData() for the types
// it knows. Nothing is returned when the text does not suit the type.
std::optional<QByteArray> encodeData(qint32 type, const QString& text) {
    switch (type) {
    case RegistryRoutines::REG_SZ:
    case RegistryRoutines::REG_EXPAND_SZ:
        return common::toAnsi(text) + '\0';
    case RegistryRoutines::REG_MULTI_SZ: {
        QByteArray data;
        // Items are separated by the two characters \0 as typed. Empty items are skipped, because
        // an empty string inside the data would read as the end of the list. The text a\0b becomes
        // a, 0, b, 0, 0, and an empty text a single zero.
        for (const QString& item : text.split(QStringLiteral("\\0"), Qt::SkipEmptyParts))
            data += common::toAnsi(item) + '\0';
        return data + '\0';
    }
    case RegistryRoutines::REG_DWORD: {
        bool ok = false;
        const QString trimmed = text.trimmed();
        // Parsed in 64 bits, so that signed and unsigned 32-bit numbers both fit and anything
        // larger is caught by the range check and not cut down.
        qint64 number = trimmed.startsWith(u"0x", Qt::CaseInsensitive) ? trimmed.mid(2).toLongLong(&ok, 16)
                                                                       : trimmed.toLongLong(&ok, 10);
        if (!ok || number < INT32_MIN || number > qint64(UINT32_MAX))
            return std::nullopt;
        QByteArray data(4, Qt::Uninitialized);
        // Negative numbers wrap to their two's complement: -1 is stored as FF FF FF FF, the same
        // as 4294967295.
        qToLittleEndian<quint32>(quint32(number), data.data());
        return data;
    }
    case RegistryRoutines::REG_BINARY: {
        // Commas and spaces may separate the digits, so the byte list that export writes, such as
        // 01,ff, can be given back.
        QString hex = text;
        hex.remove(u',').remove(u' ');
        const bool valid = hex.size() % 2 == 0 && std::all_of(hex.cbegin(), hex.cend(), [](QChar c) {
                               return isxdigit(c.unicode()) && c.unicode() < 128;
                           });
        if (!valid)
            return std::nullopt;
        // fromHex() skips characters that are not hex digits, so bad input has to be refused
        // before this call. An empty text gives empty data.
        return QByteArray::fromHex(hex.toLatin1());
    }
    default:
        return std::nullopt;
    }
}

// Accepts the five named types in any case; the REG_TYPE_ form that query prints for other types
// is not accepted.
std::optional<qint32> parseType(const QString& name) {
    for (qint32 type :
         {RegistryRoutines::REG_SZ, RegistryRoutines::REG_EXPAND_SZ, RegistryRoutines::REG_BINARY,
          RegistryRoutines::REG_DWORD, RegistryRoutines::REG_MULTI_SZ}) {
        if (typeName(type).compare(name, Qt::CaseInsensitive) == 0)
            return type;
    }
    return std::nullopt;
}

int add(const KeyPath& key, const QString& name, const QString& text, qint32 type, bool protect,
        bool create) {
    if (!reg::keyExists(key.hkey, key.path)) {
        if (!create)
            return fail(u"The key " + key.full() + u" does not exist (use --create to make it).");
        if (!reg::createKey(key.hkey, key.path))
            return fail(u"The key " + key.full() + u" could not be created.");
    }
    // The protected path goes through a RegistryRoutines object, which has to be told root and
    // path before the call, since the call itself takes only name and text. encodeData() is not
    // used here.
    if (protect) {
        if (type != RegistryRoutines::REG_SZ)
            return fail(QStringLiteral("--protected stores a text: use it with REG_SZ only."), 2);
        RegistryRoutines settings;
        settings.hkey = key.hkey;
        settings.KeyRoot = key.path;
        if (!settings.SetProtectedRegistryValue(name, text))
            return fail(
                QStringLiteral("The protected value could not be written (is the machine key usable?)."));
    } else {
        const std::optional<QByteArray> data = encodeData(type, text);
        if (!data)
            return fail(u"The data is not a valid " + typeName(type) + u" value.", 2);
        if (!reg::writeValue(key.hkey, key.path, name, type, *data))
            return fail(QStringLiteral("The value could not be written."));
    }
    out() << "The operation completed successfully.\n";
    return 0;
}

// Without a value name the key itself is deleted. A root is refused for that, but a value directly
// below a root may still be deleted.
int remove(const KeyPath& key, const std::optional<QString>& valueName) {
    if (!valueName && key.path.isEmpty())
        return fail(QStringLiteral("A root key cannot be deleted."));
    const qint32 result = valueName ? reg::deleteValue(key.hkey, key.path, *valueName)
                                    : reg::deleteKey(key.hkey, key.path, true);
    // Told apart from other errors so that a missing key or value gives the same message as in
    // query; the rest are reported by number.
    if (result == reg::ErrorFileNotFound)
        return fail(NotFoundText);
    if (result != reg::ErrorSuccess)
        return fail(u"The delete failed with error " + QString::number(result) + u'.');
    out() << "The operation completed successfully.\n";
    return 0;
}

QString quoted(const QString& text) {
    QString escaped = text;
    // Backslashes must be doubled first. In the other order the backslash put before a quote would
    // be doubled as well, and a"b would come out as a\\"b instead of a\"b.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

QString hexList(const QByteArray& data) {
    QStringList bytes;
    // The cast to uchar keeps bytes from 80 up from turning into negative numbers. Each byte takes
    // two digits, so 0A is written as 0a.
    for (char byte : data)
        bytes.append(QString::number(uchar(byte), 16).rightJustified(2, u'0'));
    return bytes.join(u',');
}

// Writes the key's own block and then, by recursion, each subkey's, so a parent always stands
// before its children. False means that a key could not be read; blocks written before that stay
// in the output.
bool exportTree(const KeyPath& key) {
    const auto values = reg::values(key.hkey, key.path);
    const auto subkeys = reg::subkeyNames(key.hkey, key.path);
    if (!values || !subkeys)
        return false;
    out() << '[' << key.full() << "]\n";
    for (const reg::StoredValue& value : *values) {
        const QString name = value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name);
        QByteArray text = value.data;
        // The quoted form can hold only a text with exactly one zero, at its end. A REG_SZ value
        // with no terminator or with zeros inside goes to the last branch, which keeps its bytes
        // as they are.
        if (value.type == RegistryRoutines::REG_SZ && text.endsWith('\0') &&
            !text.chopped(1).contains('\0')) {
            out() << name << '=' << quoted(common::fromAnsi(text.chopped(1))) << '\n';
        } else if (value.type == RegistryRoutines::REG_DWORD && value.data.size() == 4) {
            // Eight digits with leading zeros: 16 is written as dword:00000010.
            out() << name << "=dword:"
                  << QString::number(qFromLittleEndian<quint32>(value.data.constData()), 16)
                         .rightJustified(8, u'0')
                  << '\n';
        } else if (value.type == RegistryRoutines::REG_BINARY) {
            out() << name << "=hex:" << hexList(value.data) << '\n';
        } else {
            // Carries the type number in hex beside the bytes. It also takes a REG_DWORD whose
            // size is not four bytes.
            out() << name << "=hex(" << QString::number(value.type, 16) << "):" << hexList(value.data)
                  << '\n';
        }
    }
    out() << '\n';
    for (const QString& subkey : *subkeys) {
        // The copy keeps root handle and name, so only the path changes. Directly below a root no
        // backslash is put in front.
        KeyPath child = key;
        child.path = key.path.isEmpty() ? subkey : key.path + u'\\' + subkey;
        if (!exportTree(child))
            return false;
    }
    return true;
}

int exportKey(const KeyPath& key) {
    // Tested before the header is written, so a missing key leaves the output empty.
    if (!reg::keyExists(key.hkey, key.path))
        return fail(NotFoundText);
    // This header marks the ANSI form of a registration file, which suits texts stored as ANSI
    // bytes.
    out() << "REGEDIT4\n\n";
    return exportTree(key) ? 0 : fail(QStringLiteral("The key changed while it was exported."));
}

// DATA given as "-" is read from standard input, so that a secret appears neither in the process
// list nor in a shell's history. One line end at its end is not part of it.
QString readStandardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    QByteArray data = input.readAll();
    // The line feed goes before the carriage return, so "abc" CR LF gives "abc", while "abc" with
    // two line feeds keeps the first of them.
    if (data.endsWith('\n'))
        data.chop(1);
    if (data.endsWith('\r'))
        data.chop(1);
    return QString::fromLocal8Bit(data);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    bool protect = false;
    bool create = false;
    // Stays empty unless --type is given, so that the other commands can refuse the option and add
    // can fall back to REG_SZ.
    std::optional<qint32> type;
    QStringList positional;
    // Options may stand before, between or after the other arguments. A single "-" is not an
    // option and goes on to add as its data.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == u"--protected") {
            protect = true;
        } else if (arg == u"--create") {
            create = true;
        } else if (arg == u"--type") {
            if (i + 1 >= args.size())
                return usage();
            // Steps over the type's name, so that it is not taken as a positional argument.
            type = parseType(args.at(++i));
            if (!type)
                return fail(u"Unknown value type " + args.at(i) + u'.', 2);
        } else if (arg.startsWith(u"--")) {
            return usage();
        } else {
            positional.append(arg);
        }
    }
    if (positional.size() < 2)
        return usage();

    const QString command = positional.takeFirst().toLower();
    const std::optional<KeyPath> key = parseKey(positional.takeFirst());
    if (!key)
        return fail(QStringLiteral("Invalid key name: it must start with HKLM, HKCU or HKCR."), 2);
    // These options belong to add; with another command they lead to the usage text and are not
    // silently ignored.
    const bool addOptions = protect || create || type;

    int result = 0;
    // Each branch checks its number of arguments as well, so a known command with too many or too
    // few ends in usage(). Standard input is read only when add is given "-" as its data.
    if (command == u"query" && positional.size() <= 1 && !addOptions)
        result = query(*key, positional.isEmpty() ? std::nullopt : std::optional(positional.first()));
    else if (command == u"add" && positional.size() == 2)
        result =
            add(*key, positional.at(0), positional.at(1) == u"-" ? readStandardInput() : positional.at(1),
                type.value_or(RegistryRoutines::REG_SZ), protect, create);
    else if (command == u"delete" && positional.size() <= 1 && !addOptions)
        result = remove(*key, positional.isEmpty() ? std::nullopt : std::optional(positional.first()));
    else if (command == u"export" && positional.isEmpty() && !addOptions)
        result = exportKey(*key);
    else
        return usage();
    out().flush();
    return result;
}
