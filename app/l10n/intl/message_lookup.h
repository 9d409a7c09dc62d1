#pragma once
// One language's message table. Tables are data files compiled into the program
// (":/l10n/messages_<locale>.json"); an entry is a fixed text or a message built from
// positional arguments, with plural choices by one of its numeric arguments.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

#include "base/json.h"
#include "l10n/intl/plural_rules.h"

namespace veldra::intl {

// An argument as the accessors pass it: an integer, a number (a count) or a text.
using MessageArg = std::variant<qint64, double, QString>;
using MessageArgs = QList<MessageArg>;

// Decimal digits without grouping, "-" in front when negative; a whole number given as a
// double prints like an integer. Texts unchanged.
QString argText(const MessageArg& arg);
QString argText(qint64 value);
QString argText(double value);

// A plural entry's count was not a number.
class MessageArgumentError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class MessageEntry {
 public:
  // Fixed text.
  explicit MessageEntry(QString text);
  // Parses a message from its table form; throws JsonError with the reason.
  static MessageEntry fromJson(const Json& j);

  bool isFixedText() const { return arity_ < 0; }
  int arity() const { return arity_ < 0 ? 0 : arity_; }
  const QStringList& argNames() const { return argNames_; }
  // Names of the plural driver arguments (whole-message and embedded parts).
  QStringList pluralArgs() const;

  // Builds the text; a missing argument reads as empty. Throws MessageArgumentError when a
  // plural's count is not a number.
  QString evaluate(const MessageArgs& args) const;

 private:
  struct Piece {
    enum Kind { literal, argument, part } kind = literal;
    QString text;
    int index = 0;
  };
  using Template = QList<Piece>;
  struct Plural {
    int argIndex = 0;
    std::optional<Template> one, few, many;
    Template other;
  };

  MessageEntry() = default;
  static Template parseTemplate(const QString& text, const QStringList& args, const QStringList& parts);
  static Plural parsePlural(const Json& j, const QStringList& args);
  QString build(const Template& t, const MessageArgs& args) const;
  QString choose(const Plural& p, const MessageArgs& args) const;

  int arity_ = -1;
  QStringList argNames_;
  QString text_;  // fixed text
  Template template_;
  std::optional<Plural> plural_;  // the whole message is one plural choice
  QList<Plural> parts_;           // embedded plural parts, by index
};

class MessageLookup {
 public:
  MessageLookup(QString localeName, QList<std::pair<QString, MessageEntry>> entries);

  // Reads a table document {"localeName", "messages"}; entries that cannot be read are
  // left out and described in `problems`.
  static std::shared_ptr<const MessageLookup> fromJson(const Json& doc, QStringList* problems = nullptr);

  const QString& localeName() const { return localeName_; }
  const MessageEntry* entry(const QString& key) const;
  // Keys in table order.
  const QStringList& keys() const { return keys_; }

 private:
  QString localeName_;
  QStringList keys_;
  QHash<QString, MessageEntry> messages_;
};

// Reads the compiled-in table document of a locale name; none when there is none.
std::optional<Json> tableDocument(const QString& localeName);

}  // namespace veldra::intl
