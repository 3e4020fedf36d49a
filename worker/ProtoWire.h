#pragma once

#include <QByteArrayView>
#include <QList>

#include <optional>

// Protocol-buffer wire format, as far as reading the top-level fields of a message the browsers store
// needs: numbers (varint), fixed-size values and byte strings.
namespace ProtoWire {

struct Field
{
    quint64 number = 0;
    int wireType = 0;
    quint64 varint = 0;   // wire type 0
    QByteArrayView bytes; // wire type 2: the bytes, inside the message read
};

// The fields of `message` in the order written; nullopt when it does not read to its end (a truncated
// field, an unknown wire type).
[[nodiscard]] std::optional<QList<Field>> fields(QByteArrayView message);

// The varint of the last field `number` (as a parser of the browser would keep it); nullopt when the
// message is malformed or the field is missing or of another type.
[[nodiscard]] std::optional<quint64> varintField(QByteArrayView message, quint64 number);

} // namespace ProtoWire
