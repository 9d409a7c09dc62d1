#pragma once
// childenv.h's environment for QProcess.

#include <QProcessEnvironment>
#include <QString>

#include "childenv/childenv.h"

namespace childenv {

// The process's environment without the program's own variables, for QProcess::setProcessEnvironment.
inline QProcessEnvironment processEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const std::string& name : ownNames()) env.remove(QString::fromStdString(name));
  return env;
}

}  // namespace childenv
