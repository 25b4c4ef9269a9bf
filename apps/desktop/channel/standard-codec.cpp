/*
 * Encodes QVariant trees into tagged little-endian bytes and decodes them again. Writer::value()
 * and Reader::value() mirror each other: one tag byte, then a size where the kind needs one, then
 * the payload, with lists and maps calling back into value(). Padding depends on the offset from
 * the start of the message, so a message is built by one Writer and read by one Reader from its
 * first byte. The StandardCodec functions frame these values as plain messages, method calls or
 * reply envelopes, and malformed input ends in a CodecError.
 */
#include "channel/standard-codec.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <limits>

namespace {

// These numbers go into the messages, so both sides must agree on them. LargeInt and Float32List
// are only read; Writer does not produce them.
enum Tag : quint8 {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    LargeInt = 5,
    Float64 = 6,
    String = 7,
    Uint8List = 8,
    Int32List = 9,
    Int64List = 10,
    Float64List = 11,
    List = 12,
    Map = 13,
    Float32List = 14,
};

class Writer {
public:
    QByteArray bytes;

    void byte(quint8 b) { bytes.append(char(b)); }
    template <typename T> void raw(T value) {
        const T le = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char*>(&le), sizeof(T));
    }
    // Pads with zeros up to the next multiple, counted from the start of bytes. In a success
    // envelope holding a double, the flag and the tag take offsets 0 and 1, six zeros follow, and
    // the number starts at 8.
    void align(int alignment) {
        while (bytes.size() % alignment != 0)
            byte(0);
    }
    // Uses the shortest of three forms: 253 takes one byte, 254 takes three (marker 254, then 16
    // bits), 70,000 takes five (marker 255, then 32 bits).
    void size(qsizetype n) {
        if (n < 254) {
            byte(quint8(n));
        } else if (n <= 0xffff) {
            byte(254);
            raw<quint16>(quint16(n));
        } else {
            byte(255);
            raw<quint32>(quint32(n));
        }
    }
    // Picks the width by value, not by the variant's type: 2147483647 takes a tag and four bytes,
    // 2147483648 a tag and eight.
    void integer(qint64 v) {
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            byte(Int32);
            raw<qint32>(qint32(v));
        } else {
            byte(Int64);
            raw<qint64>(v);
        }
    }
    template <typename T> void typedList(Tag tag, const QList<T>& list) {
        byte(tag);
        size(list.size());
        align(int(sizeof(T)));
        for (const T& v : list)
            raw<T>(v);
    }

    void value(const QVariant& v);
};

void Writer::value(const QVariant& v) {
    if (!v.isValid()) {
        byte(Null);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Nullptr:
        byte(Null);
        return;
    case QMetaType::Bool:
        byte(v.toBool() ? True : False);
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        integer(v.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Above the signed 64-bit maximum the cast below would turn the number negative, so it is
        // refused.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            throw CodecError("Integer out of range for the standard codec");
        integer(qint64(u));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        byte(Float64);
        align(8);
        raw<double>(v.toDouble());
        return;
    case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        byte(String);
        size(utf8.size());
        bytes.append(utf8);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray data = v.toByteArray();
        byte(Uint8List);
        size(data.size());
        bytes.append(data);
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = v.toList();
        byte(List);
        size(list.size());
        for (const QVariant& item : list)
            value(item);
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A hash goes through a sorted map too, so its entries are written in key order.
        const QVariantMap map = v.toMap();
        byte(Map);
        size(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            value(it.key());
            value(it.value());
        }
        return;
    }
    default:
        break;
    }
    // These types get their ids at run time, so they cannot be case labels above.
    if (v.metaType() == QMetaType::fromType<ChannelMap>()) {
        const auto map = v.value<ChannelMap>();
        byte(Map);
        size(map.size());
        for (const auto& [key, item] : map) {
            value(key);
            value(item);
        }
    } else if (v.metaType() == QMetaType::fromType<QList<qint32>>()) {
        typedList(Int32List, v.value<QList<qint32>>());
    } else if (v.metaType() == QMetaType::fromType<QList<qint64>>()) {
        typedList(Int64List, v.value<QList<qint64>>());
    } else if (v.metaType() == QMetaType::fromType<QList<double>>()) {
        typedList(Float64List, v.value<QList<double>>());
    } else {
        throw CodecError(std::string("Unsupported value for the standard codec: ") + v.typeName());
    }
}

// Holds a reference to the bytes, which must outlive the Reader; pos only moves forward, after
// need() has confirmed that the bytes are there.
class Reader {
public:
    explicit Reader(const QByteArray& b) : bytes(b) {}
    const QByteArray& bytes;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= bytes.size(); }
    void need(qsizetype n) const {
        // Compares with what is left instead of adding n to pos, which could overflow.
        if (n < 0 || bytes.size() - pos < n)
            throw CodecError("Message corrupted");
    }
    quint8 byte() {
        need(1);
        return quint8(bytes[pos++]);
    }
    template <typename T> T raw() {
        need(qsizetype(sizeof(T)));
        T v;
        // Copied because a value may sit at an odd offset, such as an Int32 right after its tag.
        std::memcpy(&v, bytes.constData() + pos, sizeof(T));
        pos += qsizetype(sizeof(T));
        return qFromLittleEndian(v);
    }
    void align(int alignment) {
        const qsizetype mod = pos % alignment;
        if (mod != 0) {
            need(alignment - mod);
            pos += alignment - mod;
        }
    }
    qsizetype size() {
        const quint8 b = byte();
        if (b < 254)
            return b;
        if (b == 254)
            return raw<quint16>();
        return qsizetype(raw<quint32>());
    }
    template <typename T> QList<T> typedList() {
        const qsizetype n = size();
        align(int(sizeof(T)));
        // Checked before reserve(), so a corrupt count cannot ask for far more memory than the
        // message could fill.
        need(n * qsizetype(sizeof(T)));
        QList<T> list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.append(raw<T>());
        return list;
    }

    QVariant value(int depth = 0);
};

QVariant Reader::value(int depth) {
    // Bounds the recursion, and so the stack, on deeply nested input; the outermost value has
    // depth 0, and depth 256 is still read.
    if (depth > 256)
        throw CodecError("Message nested too deeply");
    const quint8 tag = byte();
    switch (tag) {
    case Null:
        return {};
    case True:
        return true;
    case False:
        return false;
    case Int32:
        // The variant's type follows the tag, so a small qint64 that was written as Int32 comes
        // back as an int.
        return int(raw<qint32>());
    case Int64:
        return qlonglong(raw<qint64>());
    case Float64:
        align(8);
        return raw<double>();
    // LargeInt carries text and comes back as a QString, not as a number.
    case LargeInt:
    case String: {
        const qsizetype n = size();
        need(n);
        const QByteArray utf8 = bytes.mid(pos, n);
        pos += n;
        // A leading U+FEFF is part of the text, not a mark to drop.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(utf8);
        if (decoder.hasError())
            throw CodecError("Message corrupted: invalid UTF-8");
        return text;
    }
    case Uint8List: {
        const qsizetype n = size();
        need(n);
        const QByteArray data = bytes.mid(pos, n);
        pos += n;
        return data;
    }
    case Int32List:
        return QVariant::fromValue(typedList<qint32>());
    case Int64List:
        return QVariant::fromValue(typedList<qint64>());
    case Float64List:
        return QVariant::fromValue(typedList<double>());
    case Float32List: {
        const QList<float> floats = typedList<float>();
        // Widened to double, so the caller gets the same list type as for Float64List.
        return QVariant::fromValue(QList<double>(floats.cbegin(), floats.cend()));
    }
    case List: {
        const qsizetype n = size();
        need(n); // every element takes at least one byte
        QVariantList list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.append(value(depth + 1));
        return list;
    }
    case Map: {
        const qsizetype n = size();
        need(n * 2);
        ChannelMap map;
        map.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            QVariant key = value(depth + 1);
            QVariant item = value(depth + 1);
            map.append({std::move(key), std::move(item)});
        }
        // A ChannelMap instead of a QVariantMap, since keys may be of other types than text;
        // entries keep their message order, duplicates included.
        return QVariant::fromValue(map);
    }
    default:
        throw CodecError("Message corrupted: unknown type");
    }
}

} // namespace

namespace StandardCodec {

QByteArray encodeMessage(const QVariant& value) {
    Writer w;
    w.value(value);
    return w.bytes;
}

QVariant decodeMessage(const QByteArray& bytes) {
    // No bytes means no value; an encoded null is one byte, not zero.
    if (bytes.isEmpty())
        return {};
    Reader r(bytes);
    QVariant v = r.value();
    if (!r.atEnd())
        throw CodecError("Message corrupted: trailing bytes");
    return v;
}

QByteArray encodeMethodCall(const MethodCall& call) {
    Writer w;
    w.value(call.method);
    w.value(call.arguments);
    return w.bytes;
}

MethodCall decodeMethodCall(const QByteArray& bytes) {
    Reader r(bytes);
    const QVariant method = r.value();
    QVariant arguments = r.value();
    if (method.metaType().id() != QMetaType::QString || !r.atEnd())
        throw CodecError("Invalid method call");
    return {method.toString(), std::move(arguments)};
}

QByteArray encodeSuccessEnvelope(const QVariant& result) {
    Writer w;
    // Written through the same Writer, so that padding in the result counts the flag byte.
    w.byte(0);
    w.value(result);
    return w.bytes;
}

QByteArray encodeErrorEnvelope(const QString& code, const QString& message, const QVariant& details) {
    Writer w;
    w.byte(1);
    w.value(code);
    // A null message travels as Null, not as empty text, and comes back as a null QString.
    w.value(message.isNull() ? QVariant() : QVariant(message));
    w.value(details);
    return w.bytes;
}

Envelope decodeEnvelope(const QByteArray& bytes) {
    Reader r(bytes);
    // Throws on empty bytes, so a not-implemented reply must be handled before decoding.
    const quint8 flag = r.byte();
    Envelope envelope;
    if (flag == 0) {
        envelope.result = r.value();
    } else if (flag == 1) {
        envelope.isError = true;
        const QVariant code = r.value();
        const QVariant message = r.value();
        envelope.details = r.value();
        if (code.metaType().id() != QMetaType::QString ||
            (message.isValid() && message.metaType().id() != QMetaType::QString))
            throw CodecError("Invalid envelope");
        envelope.code = code.toString();
        envelope.message = message.toString();
    } else {
        throw CodecError("Invalid envelope");
    }
    if (!r.atEnd())
        throw CodecError("Invalid envelope");
    return envelope;
}

} // namespace StandardCodec
