#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <stdexcept>

// The standard method codec of the channels between the app library and the
// host: a compact little-endian binary encoding of null, booleans, 32- and
// 64-bit integers, doubles, UTF-8 texts, byte/int32/int64/double lists,
// lists and maps.
//
// Values are QVariants:
//   null              QVariant() (also std::nullptr_t)
//   true / false      bool
//   int32 / int64     int (or any integer); 64-bit only when it does not fit 32 bits
//   double            double (or float)
//   string            QString
//   byte list         QByteArray
//   int32/int64/double lists   QList<qint32> / QList<qint64> / QList<double>
//   list              QVariantList (or QStringList)
//   map               ChannelMap (ordered, any keys); QVariantMap and QVariantHash encode too
// Decoding yields exactly the first type named on each line, and ChannelMap for maps.
using ChannelMap = QList<QPair<QVariant, QVariant>>;

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

namespace StandardCodec {

QByteArray encodeMessage(const QVariant& value);
QVariant decodeMessage(const QByteArray& bytes);

QByteArray encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(const QByteArray& bytes);

QByteArray encodeSuccessEnvelope(const QVariant& result);
QByteArray encodeErrorEnvelope(const QString& code, const QString& message, const QVariant& details);

// A decoded reply envelope: a result, or an error with code, message and details.
struct Envelope {
    bool isError = false;
    QVariant result;
    QString code;
    QString message;
    QVariant details;
};
Envelope decodeEnvelope(const QByteArray& bytes);

} // namespace StandardCodec

Q_DECLARE_METATYPE(ChannelMap)
