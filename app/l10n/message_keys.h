#pragma once
// The message keys the application reads, with the arguments of their accessors, and the
// full catalogue key list that every table's keys come from. Generated data lives in
// message_keys.cpp; verifyMessageTable checks a table against it.

#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

namespace veldra::intl {

class MessageLookup;

enum class ArgType { integer, number, text };
enum class MessageForm { plain, insertion, plural, nestedPlural };

struct MessageArgShape {
  std::string_view name;
  ArgType type = ArgType::text;
};

struct MessageKeyShape {
  std::string_view key;
  MessageForm form = MessageForm::plain;
  int argCount = 0;
  std::array<MessageArgShape, 3> args{};
};

struct CatalogueKey {
  std::string_view key;
  int arity = 0;  // 0: a fixed text
};

inline constexpr std::size_t kMessageKeyCount = 987;
inline constexpr std::size_t kCatalogueKeyCount = 1329;

// Keys the application reads, in table order.
const std::array<MessageKeyShape, kMessageKeyCount>& messageKeys();
// Every key of every table, in table order (the read keys and those nothing reads yet).
const std::array<CatalogueKey, kCatalogueKeyCount>& catalogueKeys();

// What is wrong with a table: a catalogue key missing, an entry of the wrong kind or with
// other arguments, a plural driven by a text argument, a key outside the catalogue or out of
// its order, and for the seven languages a fixed text that breaks the language's character
// rules. Empty when the table is complete and clean.
QStringList verifyMessageTable(const MessageLookup& table);

}  // namespace veldra::intl
