/*
 * Splits a protocol-buffer message into its top-level fields: each is a varint tag, then a value
 * whose size its low three bits choose, and varintField searches that list. Any byte that does not
 * fit ends the read with nullopt, never a partial list.
 */
#include "ProtoWire.h"

namespace ProtoWire {

namespace {

bool readVarint(QByteArrayView bytes, qsizetype* at, quint64* value)
{
    *value = 0;
    // A varint takes at most ten bytes (shifts 0 to 63); if the tenth still has its high bit set,
    // the read fails.
    for (int shift = 0; shift < 64; shift += 7) {
        if (*at >= bytes.size())
            return false;
        const auto byte = static_cast<quint8>(bytes.at((*at)++));
        *value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

} // namespace

std::optional<QList<Field>> fields(QByteArrayView message)
{
    QList<Field> read;
    qsizetype at = 0;
    while (at < message.size()) {
        quint64 tag = 0;
        if (!readVarint(message, &at, &tag))
            return std::nullopt;
        Field field;
        // Example: tag byte 0x12 gives field 2 of wire type 2.
        field.number = tag >> 3;
        field.wireType = int(tag & 7);
        switch (field.wireType) {
        case 0:
            if (!readVarint(message, &at, &field.varint))
                return std::nullopt;
            break;
        case 1:
        case 5: {
            const qsizetype size = field.wireType == 1 ? 8 : 4;
            if (message.size() - at < size)
                return std::nullopt;
            at += size;
            break;
        }
        case 2: {
            quint64 length = 0;
            // The length is compared unsigned with the bytes left, so it cannot run past the end.
            if (!readVarint(message, &at, &length) || length > quint64(message.size() - at))
                return std::nullopt;
            field.bytes = message.sliced(at, qsizetype(length));
            at += qsizetype(length);
            break;
        }
        default:
            return std::nullopt;
        }
        read.append(field);
    }
    return read;
}

std::optional<quint64> varintField(QByteArrayView message, quint64 number)
{
    const auto all = fields(message);
    if (!all)
        return std::nullopt;
    std::optional<quint64> value;
    for (const Field& field : *all) {
        if (field.number != number)
            continue;
        if (field.wireType != 0)
            return std::nullopt;
        // A later field of the number wins: field 3 written as 1 then 5 gives 5.
        value = field.varint;
    }
    return value;
}

} // namespace ProtoWire
