/*
 * Builds sets of JSON keys of equal length, either in plain number order or picked by trial so
 * that their hashes crowd the front of an index, and writes them as one object.
 */
#include "support/colliding-keys.h"

#include <functional>
#include <string_view>

namespace {

// The clustered slots at the front of the index.
constexpr std::size_t clusterSlots = 32;

QByteArray numberedKey(qint64 number) {
    return "key-" + QByteArray::number(number).rightJustified(10, '0');
}

} // namespace

QList<QByteArray> keysCollidingUnderStdHash(int count, std::size_t indexSlots) {
    QList<QByteArray> keys;
    keys.reserve(count);
    // The mask gives the slot only for a power of two: 1024 slots give 1023, and about one number
    // in 32 passes.
    const std::size_t mask = indexSlots - 1;
    for (qint64 number = 0; keys.size() < count; ++number) {
        const QByteArray key = numberedKey(number);
        if ((std::hash<std::string_view>{}(std::string_view(key.constData(), std::size_t(key.size()))) & mask) <
            clusterSlots)
            keys.append(key);
    }
    return keys;
}

QList<QByteArray> ordinaryKeys(int count) {
    QList<QByteArray> keys;
    keys.reserve(count);
    for (int number = 0; number < count; ++number)
        keys.append(numberedKey(number));
    return keys;
}

std::size_t indexSlotsFor(int count) {
    // For 100 members it doubles from 32 up to 256, the first size not below 200.
    std::size_t indexSlots = 32;
    while (indexSlots < std::size_t(count) * 2)
        indexSlots *= 2;
    return indexSlots;
}

QByteArray objectOfKeys(const QList<QByteArray>& keys) {
    QByteArray object = "{";
    object.reserve(keys.size() * (keys.value(0).size() + 6) + 2);
    for (const QByteArray& key : keys) {
        if (object.size() > 1)
            object += ',';
        object += '"' + key + "\":0";
    }
    object += '}';
    return object;
}
