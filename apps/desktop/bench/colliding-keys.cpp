// Writes the JSON object of keys that json-load parses as keys chosen to
// collide: `count` keys (20,000 by default) whose unkeyed std::hash falls in
// the first slots of the members index an object of that many keys has, each
// with the value 0. Run by the build, which keeps the file among its generated
// ones: colliding-keys OUTPUT [COUNT]
#include "support/colliding-keys.h"

#include <QFile>
#include <QString>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: colliding-keys OUTPUT [COUNT]\n");
        return 2;
    }
    const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
    if (count <= 0) {
        std::fprintf(stderr, "colliding-keys: the count must be a positive number\n");
        return 2;
    }
    const QByteArray object = objectOfKeys(keysCollidingUnderStdHash(count, indexSlotsFor(count)));
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(object) != object.size() ||
        !file.flush()) {
        std::fprintf(stderr, "colliding-keys: cannot write %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
