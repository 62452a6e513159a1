/*
 * Gives typed access to settings kept in keys and values, on top of the functions in
 * common::registry. Reading fetches the stored bytes with their type and convertValue() makes a
 * QVariant of them; writing goes the other way through encodeValue(), and nothing is stored when
 * the value does not suit the type. Methods for values work in the key that workingKey() joins
 * from KeyRoot and Subkey, while those that create or delete a named key take the name relative to
 * KeyRoot. The protected pair seals the text before storing it as binary, and needs the key to
 * exist before it writes.
 */
#include "RegistryRoutines.h"

#include <optional>

#include <QtEndian>

#include "CodePage.h"
#include "Journal.h"
#include "ProtectedData.h"
#include "SettingsDatabase.h"

namespace {

// A digit cannot start a name, so "$5" stays as written.
bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// An environment variable's value; nullopt when it is not set.
std::optional<QString> environmentValue(const QString& name) {
    // A variable that is set but empty gives an empty text, not nullopt, so a reference to it
    // vanishes instead of staying.
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

// %NAME% as the platform writes it, and $NAME / ${NAME} as Linux does; a reference to a variable that
// is not set stays as written.
QString expandEnvironment(const QString& text) {
    // One pass from left to right: a value put in is not scanned again, so references inside it
    // stay as they are.
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'%') {
            const qsizetype end = text.indexOf(u'%', i + 1);
            // False both when no second "%" follows (end is -1) and for "%%", which has no name
            // between; the sign is then copied like any other character.
            if (end > i + 1) {
                if (const std::optional<QString> value = environmentValue(text.mid(i + 1, end - i - 1))) {
                    out += *value;
                    i = end + 1;
                    continue;
                }
            }
        } else if (c == u'$' && i + 1 < text.size()) {
            qsizetype start = i + 1;
            qsizetype end = start;
            const bool braced = text.at(start) == u'{';
            // Moves past the brace, which may have been the last character; hence the check
            // against the size that follows.
            if (braced)
                end = ++start;
            if (end < text.size() && isNameStart(text.at(end))) {
                while (end < text.size() && isNameChar(text.at(end)))
                    ++end;
                // A brace left open, or a character that cannot be in a name before the closing
                // one, makes the whole reference plain text.
                const bool closed = !braced || (end < text.size() && text.at(end) == u'}');
                const std::optional<QString> value =
                    closed ? environmentValue(text.mid(start, end - start)) : std::nullopt;
                if (value) {
                    out += *value;
                    i = braced ? end + 1 : end;
                    continue;
                }
            }
        }
        // After a failed reference only its first character is copied, and the scan goes on right
        // behind it. In "%A%B%" with A unset and B set, the second "%" thus opens a reference to
        // B, giving "%A" and B's value.
        out += c;
        ++i;
    }
    return out;
}

// The stored type decides what comes back, not the type of start, which is returned when the data
// is too short or the type is not handled.
QVariant convertValue(const common::registry::StoredValue& value, const QVariant& start) {
    const QByteArray& data = value.data;
    switch (value.type) {
    case RegistryRoutines::REG_SZ:
        // The last byte is dropped as the closing zero without looking at it. A lone zero byte
        // therefore gives an empty text, while no data at all gives start.
        return data.isEmpty() ? start : QVariant(common::fromAnsi(data.left(data.size() - 1)));
    // Variables are filled in at each read, as the stored text keeps its references.
    case RegistryRoutines::REG_EXPAND_SZ:
        return data.isEmpty() ? start
                              : QVariant(expandEnvironment(common::fromAnsi(data.left(data.size() - 1))));
    case RegistryRoutines::REG_BINARY:
        return QVariant(data);
    case RegistryRoutines::REG_DWORD:
        if (data.size() < 4)
            return start;
        // Read as signed: the bytes FF FF FF FF give -1, also when 4294967295 was written.
        return QVariant(qFromLittleEndian<qint32>(data.constData()));
    case RegistryRoutines::REG_MULTI_SZ:
        if (data.size() < 2 || data.at(0) == '\0')
            return start;
        return QVariant(common::fromAnsi(data.left(data.size() - 2)));
    default:
        return start;
    }
}

// Settings are texts: a check box's state is stored as "1" or "0", as its control gives it.
QString valueText(const QVariant& value) {
    // QVariant's own conversion would give "true" or "false".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

std::optional<qint32> valueDword(const QVariant& value) {
    bool ok = false;
    qint64 number = value.toLongLong(&ok);
    // Texts such as "3.7" are no whole number but still a number, and are rounded, here to 4. The
    // range check comes first because qRound64 cannot hold a number like 1e30.
    if (!ok) {
        const double real = value.toDouble(&ok);
        if (!ok || real < double(INT32_MIN) - 0.5 || real > double(UINT32_MAX) + 0.5)
            return std::nullopt;
        number = qRound64(real);
    }
    // Unsigned 32-bit numbers keep their bits, as a DWORD does.
    if (number < INT32_MIN || number > qint64(UINT32_MAX))
        return std::nullopt;
    return qint32(quint32(number));
}

// The stored bytes of a value, or nullopt when this value cannot be stored with this type.
std::optional<QByteArray> encodeValue(const QVariant& value, qint32 type) {
    switch (type) {
    case RegistryRoutines::REG_SZ:
    case RegistryRoutines::REG_EXPAND_SZ:
    case RegistryRoutines::REG_MULTI_SZ:
        // The closing zero is stored with the text, so "abc" as REG_SZ takes four bytes, and
        // convertValue() takes it off again.
        return common::toAnsi(valueText(value)) + '\0';
    case RegistryRoutines::REG_DWORD: {
        const std::optional<qint32> number = valueDword(value);
        if (!number)
            return std::nullopt;
        QByteArray bytes(4, Qt::Uninitialized);
        qToLittleEndian<qint32>(*number, bytes.data());
        return bytes;
    }
    case RegistryRoutines::REG_BINARY:
        // A text is refused here although QVariant could turn it into bytes.
        if (value.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        return value.toByteArray();
    default:
        return std::nullopt;
    }
}

} // namespace

RegistryRoutines::RegistryRoutines() : KeyRoot(ProductKey()) {}

RegistryRoutines::RegistryRoutines(const QString& subkey) : KeyRoot(ProductKey()), Subkey(subkey) {}

QString RegistryRoutines::workingKey() const {
    return KeyRoot + u'\\' + Subkey;
}

bool RegistryRoutines::KeyExists() const {
    return common::registry::keyExists(hkey, workingKey());
}

QString RegistryRoutines::CreateKey() const {
    return CreateKey(Subkey);
}

// Success is the text "0" and failure a null string, so callers test for emptiness, not for a
// number.
QString RegistryRoutines::CreateKey(const QString& KeyName) const {
    return common::registry::createKey(hkey, KeyRoot + u'\\' + KeyName) ? QStringLiteral("0") : QString();
}

// The name is taken below KeyRoot and Subkey plays no part, unlike in DeleteValue().
qint32 RegistryRoutines::DeleteKey(const QString& KeyName) const {
    return common::registry::deleteKey(hkey, KeyRoot + u'\\' + KeyName);
}

qint32 RegistryRoutines::DeleteValue(const QString& ValueName) const {
    return common::registry::deleteValue(hkey, workingKey(), ValueName);
}

// The parameter hides the member hkey, and KeyName is used as given, without KeyRoot before it. A
// failed lookup gives an empty list, the same as a key with no subkeys.
QStringList RegistryRoutines::EnumRegistryKeys(qint32 hkey, const QString& KeyName) const {
    return common::registry::subkeyNames(hkey, KeyName).value_or(QStringList());
}

QStringList RegistryRoutines::EnumRegistryValues(qint32 hkey, const QString& KeyName) const {
    return common::registry::valueNames(hkey, KeyName).value_or(QStringList());
}

// The default stands in for a missing value and for one that does not convert; the caller cannot
// tell which it was.
QVariant RegistryRoutines::GetRegistryValue(const QString& ValueName, const QVariant& DefaultValue) const {
    const std::optional<common::registry::StoredValue> value =
        common::registry::readValue(hkey, workingKey(), ValueName);
    return value ? convertValue(*value, DefaultValue) : DefaultValue;
}

bool RegistryRoutines::SetRegistryValue(const QString& ValueName, const QVariant& Value, qint32 DType) const {
    // A value that does not fit the type ends here with false, and what was stored before stays.
    const std::optional<QByteArray> data = encodeValue(Value, DType);
    return data && common::registry::writeValue(hkey, workingKey(), ValueName, DType, *data);
}

QVariant RegistryRoutines::ReadRemoteRegistryValue(const QString&, qint32, const QString&,
                                                   const QString&) const {
    return QVariant(QStringLiteral("Error!"));
}

bool RegistryRoutines::WriteRemoteRegistryValue(const QString&, qint32, const QString&, const QVariant&,
                                                qint32, const QString&) const {
    return false;
}

// Cuts the caller's own string as well as returning it; without a zero character both stay whole.
QString RegistryRoutines::TrimNull(QString& Item) {
    const qsizetype nul = Item.indexOf(QChar(u'\0'));
    if (nul >= 0)
        Item.truncate(nul);
    return Item;
}

bool RegistryRoutines::SetProtectedRegistryValue(const QString& ValueName, const QString& Value) const {
    // No key, no machine key made for nothing.
    if (!KeyExists())
        return false;
    // The text is sealed without a closing zero, so the reader takes all of the unsealed bytes
    // where convertValue() would drop one.
    const std::optional<QByteArray> sealed = common::protectData(common::toAnsi(Value));
    return sealed && common::registry::writeValue(hkey, workingKey(), ValueName, REG_BINARY, *sealed);
}

QString RegistryRoutines::GetProtectedRegistryValue(const QString& ValueName) const {
    const std::optional<common::registry::StoredValue> value =
        common::registry::readValue(hkey, workingKey(), ValueName);
    if (!value)
        return {};
    // A value of another type was not written by SetProtectedRegistryValue(), which stores only
    // binary, and is read as an ordinary setting; one that does not convert gives an empty text.
    if (value->type != REG_BINARY)
        return convertValue(*value, QVariant()).toString();
    if (const std::optional<QByteArray> plain = common::unprotectData(value->data))
        return common::fromAnsi(*plain);
    // Never the bytes themselves: they may be the secret in clear.
    common::writeSystemJournal(QStringLiteral("RegistryRoutines"),
                               u"Protected setting " + ValueName + u" in " + workingKey() +
                                   u" does not unprotect; its stored bytes are used as they stand.");
    return common::fromAnsi(value->data);
}
