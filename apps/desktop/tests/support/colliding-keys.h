#pragma once

#include <QByteArray>
#include <QList>
#include <cstddef>

// Keys prepared the way an attacker would prepare them against a hash index
// that hashes with an unkeyed std::hash<std::string_view> and probes
// linearly: the unkeyed hash of each one, reduced to an index of `indexSlots`
// slots (a power of two), falls in the first 32 slots, so in such an index
// every key lands in one cluster and each insert walks all of it. Each key is
// "key-" and ten digits, as ordinaryKeys() makes them, so that the two sets
// differ only in how they hash.
QList<QByteArray> keysCollidingUnderStdHash(int count, std::size_t indexSlots);

// "key-0000000000", "key-0000000001", ...: `count` keys of the same length as
// the colliding ones.
QList<QByteArray> ordinaryKeys(int count);

// The slots of the members index of an object of `count` members: the
// smallest power of two of at least 32 and at least twice the count.
std::size_t indexSlotsFor(int count);

// A JSON object of the keys, in order, each with the value 0.
QByteArray objectOfKeys(const QList<QByteArray>& keys);
