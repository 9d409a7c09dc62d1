#pragma once
// Copying from the traffic screens: plain text to the clipboard, then the "Copied
// successfully" banner while the context is still shown. Captured traffic asks first, once per
// run of the application, with the private-data warning.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace veldra {

// Copies and shows the banner; no warning.
void copyRecordText(QWidget* context, const QString& text);
// The warning once per run (a refusal copies nothing), then as `copyRecordText`.
QCoro::Task<bool> copyCapturedText(QPointer<QWidget> context, QString text);
// The warning alone, once per run: true when confirmed now or earlier in this run; `label`
// names the confirm button (the chosen action). Every copy or export of captured data asks it.
QCoro::Task<bool> confirmCapturedData(QString label);
// Records a confirmation given through another holder of the same flag (the MITM state's).
void acceptPrivateDataWarning();
void resetPrivateDataWarning();

}  // namespace veldra
