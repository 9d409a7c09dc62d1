#pragma once
// The small texts of the MITM exchange screens: the path of an address, durations, the status
// text, the label of a matched rule, and the lines of the hexadecimal dump.
#include <QByteArray>
#include <QString>

#include "models/mitm_exchange.h"

namespace veldra {

class AppLocalizations;

// The path ("/" when empty) and "?" with the query when there is one; the address as it is
// when it has no authority.
QString mitmPathOf(const QString& url);
// 1,000 ms or more in seconds with one decimal ("1.5 s"), else whole milliseconds ("999 ms").
QString mitmMillis(qint64 milliseconds);
// The status in decimal; "In progress" for status 0 while pending; else empty.
QString mitmStatusText(const AppLocalizations& l10n, bool pending, qint64 status);
QString mitmActionLabel(const AppLocalizations& l10n, const MitmAction& action);
// The phase as shown on its chip.
QString mitmPhaseLabel(const AppLocalizations& l10n, const QString& phase);

// Lower-case hexadecimal digits of the body length, at least 6.
int mitmHexOffsetDigits(qint64 length);
// Bytes per line for a width in pixels and the width of "0": 16, 12 or 8 when a line fits,
// else 4. The width is the page's, less the margins of 16 on each side.
int mitmHexPerLine(double width, double charWidth, qint64 length);
// One dump line: offset, two blanks, the bytes (blanks past the end), one blank, the printable
// characters.
QString mitmHexLine(const QByteArray& bytes, qint64 start, int count);

}  // namespace veldra
