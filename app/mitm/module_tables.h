#pragma once
// Tables the module readers share: reject policies and their rewrite actions, the script
// types, and the text form of YAML values in Stash overrides.

#include <QString>
#include <QStringList>

#include <optional>

#include "base/json.h"
#include "mitm/module_text.h"

namespace veldra::mitm {

// "REJECT-TINYGIF" -> "reject-img" and the like; the key upper-cased.
std::optional<QString> rejectAction(const QString& policy);
// The actions of the reject table: "reject", "reject-img", "reject-dict", "reject-array", "reject-200".
bool isRejectRewrite(const QString& action);

// The comma-separated parts of a rule line; a logical rule keeps its parenthesised operands whole.
QStringList ruleParts(const QString& line);

// Comma-separated key=value parameters of a script line (keys lower-cased, a later key taking
// the first one's place); brackets, parentheses and braces keep their commas. None when a
// double quote is left open.
std::optional<OrderedEntries> scriptParams(const QString& text);

// Script types the core runs.
bool isAcceptedScriptType(const QString& type);

// A YAML value as text: null is empty, scalars their plain text, lists and maps JSON.
QString plainText(const Json& value);
// What skips and script declarations record for a Stash entry: a text itself, else its JSON.
QString stashLine(const Json& value);
// An integer, else a finite real number, from trimmed text; none otherwise.
std::optional<Json> numberOf(const QString& text);

}  // namespace veldra::mitm
