/*
 * Loads message tables from JSON and turns a message with its arguments into text. Loading parses
 * each template once into pieces that refer to arguments and parts by index, so evaluation does no
 * name lookup. At evaluation build joins the pieces and calls choose for a plural part, and choose
 * in turn builds the plural forms. Mistakes in a message surface while loading, as JsonError; a
 * count that is not a number surfaces only at evaluation.
 */
#include "l10n/intl/message_lookup.h"

#include <QFile>
#include <QLocale>

#include <cmath>


namespace veldra::intl {

QString argText(qint64 value) { return QString::number(value); }

// Whole numbers lose their fraction, 3.0 giving "3", while 2.5 stays "2.5". The limit lies just
// below 2^53, so the cast to qint64 is exact; isfinite is needed because infinity equals its own
// trunc.
QString argText(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15) {
    return QString::number(static_cast<qint64>(value));
  }
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A text argument goes in unchanged; numbers go to the overload of their type.
QString argText(const MessageArg& arg) {
  return std::visit([](const auto& v) -> QString {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) {
      return v;
    } else {
      return argText(v);
    }
  }, arg);
}

// ---- entries -----------------------------------------------------------------------

MessageEntry::MessageEntry(QString text) : text_(std::move(text)) {}

// Splits a text into literals and references: with args ["n"], "{n} days" becomes argument 0 and
// the literal " days". There is no escape for braces, so a text with arguments cannot show one.
MessageEntry::Template MessageEntry::parseTemplate(const QString& text, const QStringList& args,
                                                   const QStringList& parts) {
  Template out;
  QString literal;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A matched "}" is skipped by `i = close`, so one met here has no opening brace.
    if (c == u'}') throw JsonError({}, "unmatched \"}\" in \"" + text + "\"");
    if (c != u'{') {
      literal += c;
      continue;
    }
    const qsizetype close = text.indexOf(u'}', i);
    if (close < 0) throw JsonError({}, "unmatched \"{\" in \"" + text + "\"");
    const QString name = text.mid(i + 1, close - i - 1);
    Piece piece;
    // Arguments are looked up first, so an argument hides a part of the same name.
    if (const qsizetype a = args.indexOf(name); a >= 0) {
      piece = Piece{Piece::argument, {}, static_cast<int>(a)};
    } else if (const qsizetype p = parts.indexOf(name); p >= 0) {
      piece = Piece{Piece::part, {}, static_cast<int>(p)};
    } else {
      throw JsonError({}, "unknown placeholder {" + name + "} in \"" + text + "\"");
    }
    // Pending literal text must go out before the placeholder to keep the order; exchange also
    // empties it for the next run.
    if (!literal.isEmpty()) out.push_back(Piece{Piece::literal, std::exchange(literal, {}), 0});
    out.push_back(piece);
    i = close;
  }
  if (!literal.isEmpty()) out.push_back(Piece{Piece::literal, literal, 0});
  return out;
}

MessageEntry::Plural MessageEntry::parsePlural(const Json& j, const QStringList& args) {
  Plural p;
  const QString driver = JsonValue<QString>::read(j.at("plural"));
  const qsizetype index = args.indexOf(driver);
  if (index < 0) throw JsonError("plural", "`" + driver + "` is not an argument");
  p.argIndex = static_cast<int>(index);
  auto form = [&](const char* name) -> std::optional<Template> {
    if (!j.contains(name)) return std::nullopt;
    try {
      // No part names are passed, so a plural form cannot refer to a part. This keeps build and
      // choose from calling each other without end.
      return parseTemplate(JsonValue<QString>::read(j.at(name)), args, {});
    } catch (const JsonError& e) {
      throw e.within(QString::fromLatin1(name));
    }
  };
  for (const auto& [name, value] : j.items()) {
    // "args" is allowed because a message that is itself a plural passes its whole object here.
    // "zero" and "two" are listed only to get their own error text below.
    static const QStringList known{"args", "plural", "one", "few", "many", "other", "zero", "two"};
    if (!known.contains(QString::fromStdString(name))) throw JsonError(QString::fromStdString(name), "unknown member");
    if (name == "zero" || name == "two") throw JsonError(QString::fromStdString(name), "no message gives this form");
  }
  p.one = form("one");
  p.few = form("few");
  p.many = form("many");
  auto other = form("other");
  // The one form that must be present; the others may be left out.
  if (!other) throw JsonError("other", "missing required key");
  p.other = *other;
  return p;
}

MessageEntry MessageEntry::fromJson(const Json& j) {
  // A bare string is stored as it is, without parsing, so braces in it are ordinary characters.
  if (j.is_string()) return MessageEntry(JsonValue<QString>::read(j));
  if (!j.is_object()) throw JsonError({}, "expected a text or an object, found " + jsonTypeName(j));
  MessageEntry e;
  if (!j.contains("args") || !j.at("args").is_array()) throw JsonError("args", "expected a list of argument names");
  for (const auto& a : j.at("args")) e.argNames_.push_back(JsonValue<QString>::read(a));
  if (e.argNames_.isEmpty() || e.argNames_.size() > 3) throw JsonError("args", "a message takes 1 to 3 arguments");
  e.arity_ = static_cast<int>(e.argNames_.size());
  if (j.contains("plural")) {
    if (j.contains("text") || j.contains("parts")) throw JsonError({}, "a plural message has no text or parts");
    e.plural_ = parsePlural(j, e.argNames_);
    // Returning here skips the member check below, since parsePlural has already checked this
    // object with its own list.
    return e;
  }
  for (const auto& [name, value] : j.items()) {
    if (name != "args" && name != "text" && name != "parts") {
      throw JsonError(QString::fromStdString(name), "unknown member");
    }
  }
  QStringList partNames;
  if (j.contains("parts")) {
    for (const auto& [name, plural] : j.at("parts").items()) {
      // The name and the plural are added in step, so an index in partNames is also the index in
      // parts_. The parts must be read before the text that refers to them.
      partNames.push_back(QString::fromStdString(name));
      try {
        e.parts_.push_back(parsePlural(plural, e.argNames_));
      } catch (const JsonError& err) {
        throw err.within("parts." + QString::fromStdString(name));
      }
    }
  }
  if (!j.contains("text")) throw JsonError("text", "missing required key");
  try {
    e.template_ = parseTemplate(JsonValue<QString>::read(j.at("text")), e.argNames_, partNames);
  } catch (const JsonError& err) {
    throw err.within("text");
  }
  return e;
}

// The counting arguments in order, one for each plural, so an argument that drives two parts
// appears twice.
QStringList MessageEntry::pluralArgs() const {
  QStringList out;
  if (plural_) out.push_back(argNames_.value(plural_->argIndex));
  for (const Plural& p : parts_) out.push_back(argNames_.value(p.argIndex));
  return out;
}

QString MessageEntry::build(const Template& t, const MessageArgs& args) const {
  QString out;
  for (const Piece& piece : t) {
    switch (piece.kind) {
      case Piece::literal:
        out += piece.text;
        break;
      case Piece::argument:
        // An argument the caller did not pass adds nothing and raises no error.
        if (piece.index < args.size()) out += argText(args[piece.index]);
        break;
      case Piece::part:
        out += choose(parts_[piece.index], args);
        break;
    }
  }
  return out;
}

QString MessageEntry::choose(const Plural& p, const MessageArgs& args) const {
  // A missing count becomes an empty text, which is not a number and so ends in the
  // MessageArgumentError below.
  const MessageArg count = p.argIndex < args.size() ? args[p.argIndex] : MessageArg(QString());
  double n = 0;
  if (const auto* i = std::get_if<qint64>(&count)) {
    n = static_cast<double>(*i);
  } else if (const auto* d = std::get_if<double>(&count)) {
    n = *d;
  } else {
    throw MessageArgumentError("the count `" + argNames_.value(p.argIndex).toStdString() + "` is not a number");
  }
  PluralForms forms;
  // Each form present is built in full before one is chosen, with all the arguments and not just
  // the count.
  if (p.one) forms.one = build(*p.one, args);
  if (p.few) forms.few = build(*p.few, args);
  if (p.many) forms.many = build(*p.many, args);
  forms.other = build(p.other, args);
  return choosePlural(n, forms);
}

QString MessageEntry::evaluate(const MessageArgs& args) const {
  if (isFixedText()) return text_;
  if (plural_) return choose(*plural_, args);
  return build(template_, args);
}

// ---- tables ------------------------------------------------------------------------

MessageLookup::MessageLookup(QString localeName, QList<std::pair<QString, MessageEntry>> entries)
    : localeName_(std::move(localeName)) {
  keys_.reserve(entries.size());
  messages_.reserve(entries.size());
  for (auto& [key, entry] : entries) {
    // For a repeated key, keys_ keeps the first position and messages_ the last entry. The test
    // must come before the insert, or no key would ever be listed.
    if (!messages_.contains(key)) keys_.push_back(key);
    messages_.insert(key, std::move(entry));
  }
}

// One bad message does not lose the table: it is reported to `problems`, if given, and left out. A
// document of the wrong shape throws instead.
std::shared_ptr<const MessageLookup> MessageLookup::fromJson(const Json& doc, QStringList* problems) {
  auto problem = [&](const QString& text) {
    if (problems) problems->push_back(text);
  };
  if (!doc.is_object() || !doc.contains("localeName") || !doc.contains("messages") ||
      !doc.at("messages").is_object()) {
    throw JsonError({}, "a table needs a localeName and a messages object");
  }
  const QString localeName = JsonValue<QString>::read(doc.at("localeName"));
  QList<std::pair<QString, MessageEntry>> entries;
  entries.reserve(static_cast<qsizetype>(doc.at("messages").size()));
  for (const auto& [key, value] : doc.at("messages").items()) {
    const QString k = QString::fromStdString(key);
    try {
      entries.push_back({k, MessageEntry::fromJson(value)});
    } catch (const JsonError& e) {
      problem(localeName + " " + k + ": " + QString::fromUtf8(e.within(k).what()));
    }
  }
  return std::make_shared<const MessageLookup>(localeName, std::move(entries));
}

// The pointer refers into this table and is valid only while the table lives; null means the key
// is absent.
const MessageEntry* MessageLookup::entry(const QString& key) const {
  const auto it = messages_.constFind(key);
  return it == messages_.constEnd() ? nullptr : &it.value();
}

// Reads the table from the Qt resources, "en" giving ":/l10n/messages_en.json". A locale without a
// file gives nullopt.
std::optional<Json> tableDocument(const QString& localeName) {
  QFile file(":/l10n/messages_" + localeName + ".json");
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return parseJson(file.readAll());
}

}  // namespace veldra::intl
