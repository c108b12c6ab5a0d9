#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "link/sim_adapter.h"

using Bytes = std::vector<std::uint8_t>;
Q_DECLARE_METATYPE(Bytes)

// `head` followed by zeros up to `size`.
inline Bytes Padded(std::initializer_list<std::uint8_t> head, std::size_t size) {
    Bytes bytes(std::max(size, head.size()), 0);
    std::copy(head.begin(), head.end(), bytes.begin());
    return bytes;
}

inline QString Hex(const Bytes& bytes) {
    QStringList hex;
    for (auto byte : bytes) {
        hex << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return hex.join(QLatin1Char(' '));
}

// A write of `head` padded to `size`, as Transfers() shows it.
inline QString WriteLine(std::initializer_list<std::uint8_t> head, std::size_t size) {
    return QStringLiteral("W:") + Hex(Padded(head, size));
}

// The transfers of a transcript, one line each: "W:02 C2 20 08 ..." for a write, "R:8" for a
// read returning 8 bytes, "P:100" for a pause. Other calls are left out.
inline QStringList Transfers(const std::vector<tmv14::SimCall>& calls) {
    QStringList lines;
    for (const auto& call : calls) {
        if (call.op == tmv14::SimCall::Op::Write) {
            lines << QStringLiteral("W:") + Hex(call.bytes);
        } else if (call.op == tmv14::SimCall::Op::Read) {
            lines << QStringLiteral("R:%1").arg(call.result);
        } else if (call.op == tmv14::SimCall::Op::Pause) {
            lines << QStringLiteral("P:%1").arg(call.result);
        }
    }
    return lines;
}
