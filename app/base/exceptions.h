#pragma once
// Base of the application's typed failures. Each carries a message in QString; subclasses
// add what their Part gives (a code, details, a kind). `compactText` is the one-line form
// that log lines use (see compactError in log.h).

#include <QByteArray>
#include <QString>

#include <exception>

namespace veldra {

class AppException : public std::exception {
 public:
  explicit AppException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
  const char* what() const noexcept override { return what_.constData(); }
  const QString& message() const noexcept { return message_; }
  virtual QString compactText() const { return message_; }

 private:
  QString message_;
  QByteArray what_;
};

// Something is not in the state the call needs: no key answered, a transport already closed.
class StateError : public AppException {
 public:
  using AppException::AppException;
};

// A failure whose message is shown to the user as it is.
class MessageException : public AppException {
 public:
  using AppException::AppException;
};

}  // namespace veldra
