#pragma once

// CIDR arithmetic for the TUN routes: which blocks remain of the routed
// ranges once the excluded ranges are taken out, and the strict check of a
// CIDR text that the option screens apply to user input.

#include <QFuture>
#include <QList>
#include <QString>

// The minimal list of CIDR blocks covering the addresses of `routed` that no
// entry of `excluded` covers: IPv4 blocks first, then IPv6, each family in
// ascending order. A family without any routed entry stands for its whole
// address space. Entries that are not CIDR texts are ignored; host bits are
// ignored ("10.1.2.3/8" is 10.0.0.0/8). Pure: safe to run on any thread.
[[nodiscard]] QList<QString> subtractCidrs(const QList<QString> &routed, const QList<QString> &excluded);

// `subtractCidrs` on a worker thread.
[[nodiscard]] QFuture<QList<QString>> subtractCidrsTask(const QList<QString> &routed, const QList<QString> &excluded);

// True for a strict CIDR text: a dotted quad of decimal parts without leading
// zeros, or an IPv6 address without a zone or surrounding blanks, then "/"
// and a decimal prefix without leading zeros that fits the address width.
[[nodiscard]] bool isCidr(const QString &text);
