#pragma once
// CIDR arithmetic for TUN routes: the included ranges minus the excluded ones as a minimal
// list of blocks per family (IPv4 first). IPv6 values take all 128 bits, so ::/0 is one
// range that must not overflow anywhere.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace veldra {

// The ranges a TUN that bypasses private routes leaves alone, IPv4 first.
const QStringList& privateRouteRanges();

// Blocks covering exactly the included addresses that are not excluded. Texts that are no
// CIDR are skipped. A family with no include entry counts as wholly included.
QStringList subtractCidrs(const QStringList& include, const QStringList& exclude);
// The same in a one-shot worker.
QCoro::Task<QStringList> subtractCidrsTask(QStringList include, QStringList exclude);

// The strict syntax check of the settings forms: canonical decimals, no zone index.
bool isCidr(const QString& text);

}  // namespace veldra
