#pragma once
// A captured body decoded for display, declared character sets included: the reading runs in
// a worker, and a body declared in another character set is transcoded by the native library
// and read again.

#include <QString>

#include <qcoro/qcorotask.h>

#include "mitm/body_decoding.h"

namespace veldra {

// A transcoder failure is logged ("Reading <charset> failed: ...") and keeps the first reading;
// so does a charset the transcoder does not know. An invalid Base64 `data` fails the task.
QCoro::Task<MitmBodyContent> decodeMitmBody(MitmBody body, QString contentType);

}  // namespace veldra
