#pragma once
// The font families installed on the machine, for the font settings screen: read off the
// UI thread, de-duplicated and sorted for display.

#include <QStringList>

#include <functional>

#include <qcoro/qcorotask.h>

namespace veldra {

// Trimmed, without empty names or names starting with ".", de-duplicated case-insensitively
// (the first form stays), sorted by their lower-cased forms.
QStringList sortFontFamilies(const QStringList& names);

// Replaceable source of the sorted list (the default reads the system in a worker).
extern std::function<QCoro::Task<QStringList>()> systemFontFamiliesReader;

// The sorted families; the empty list (and one warning) on any failure.
QCoro::Task<QStringList> loadSystemFontFamilies();

}  // namespace veldra
