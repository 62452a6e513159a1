#include "FormTokens.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace svc::http {
namespace {

constexpr qsizetype KeyBytes = 32;
// Half of SHA-256: far beyond guessing over a network, and short in a link.
constexpr qsizetype TokenBytes = 16;

// Each field with its length before it, so no two lists of fields hash alike.
void addField(QMessageAuthenticationCode& mac, QByteArrayView field) {
    const QByteArray length = QByteArray::number(field.size()) + ':';
    mac.addData(length);
    mac.addData(field.data(), field.size());
}

} // namespace

FormTokens::FormTokens() : m_key(KeyBytes, Qt::Uninitialized) {
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(m_key.data()), KeyBytes / 4);
}

QByteArray FormTokens::callToken(const QString& folderKey, int record, const common::CallRecord& call) const {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, m_key);
    for (const QByteArray& field :
         {QByteArrayLiteral("delete"), folderKey.toUtf8(), QByteArray::number(record), call.CallDate.toUtf8(),
          call.CallTime.toUtf8(), call.CallerNumber.toUtf8()})
        addField(mac, field);
    return mac.result().first(TokenBytes).toHex();
}

QByteArray FormTokens::optionsToken() const {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, m_key);
    addField(mac, "options");
    return mac.result().first(TokenBytes).toHex();
}

bool FormTokens::same(QByteArrayView given, QByteArrayView expected) {
    unsigned char difference = given.size() != expected.size() ? 1 : 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= (i < given.size() ? given[i] : 0) ^ expected[i];
    return difference == 0;
}

} // namespace svc::http
