#pragma once
// The desktop's "mimeapps.list" (a key file whose "[Default Applications]" group names each
// type's handler as "type=id.desktop;…"), read and edited as text so that a registration
// leaves every other line of the user's file as it was.

#include <QString>
#include <QStringList>

namespace veldra {

// The desktop ids listed as `mimeType`'s default, first the preferred; none when not listed.
QStringList defaultApplicationsIn(const QString& text, const QString& mimeType);
// `text` with `desktopId` as `mimeType`'s only default (the group added when missing); the
// same text when it already says so.
QString withDefaultApplication(const QString& text, const QString& mimeType, const QString& desktopId);

}  // namespace veldra
