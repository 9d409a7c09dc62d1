/*
 * Turns list and map text into values and hands them to the caller's `onChanged`. The show
 * functions join the items into lines and wrap `onChanged` in a save action; the page's leave hook
 * gives the edited text to that action, which runs a reader and throws a message when the reader
 * found issues. `quickEditLeave` catches the throw and turns it into the discard question, so
 * throwing is how a save keeps the editor open. The readers go on after a bad line, so one message
 * can name several lines.
 */
#include "pages/quick_edit.h"

#include <QRegularExpression>
#include <QSet>

#include <yaml-cpp/exceptions.h>

#include "base/common_print.h"
#include "base/exceptions.h"
#include "enum/rule_action.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "pages/editor_page.h"

namespace veldra {

namespace {

QStringList textLines(const QString& text) {
  QString normal = text;
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return normal.split(u'\n');
}

// Trimmed, without a leading "- " and a trailing ",".
QString cleanLine(QString line) {
  line = line.trimmed();
  // The marker needs its space, so "-5" stays as it is, while "- 'a'," becomes "'a'". Quotes are
  // left for `unquote`.
  if (line.startsWith(QStringLiteral("- "))) line = line.mid(2).trimmed();
  if (line.endsWith(u',')) line = line.chopped(1).trimmed();
  return line;
}

// Takes off one pair of equal quotes. The size check keeps a lone quote, whose first and last
// character are the same one, from being cut; "\"a'" also stays, as its ends differ.
QString unquote(QString value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

bool startsWithRuleType(const QString& line) {
  const QString inner = unquote(line);
  const qsizetype comma = inner.indexOf(u',');
  // Without a comma, or with nothing before it, there is no type to look up.
  if (comma <= 0) return false;
  const QString head = inner.left(comma).trimmed().toUpper();
  // The head was put in upper case, so the case typed does not matter. The keyword is wrapped with
  // its explicit size, which needs no terminating null.
  for (const RuleActionInfo& info : kRuleActionInfo)
    if (head == QLatin1String(info.keyword.data(), static_cast<qsizetype>(info.keyword.size()))) return true;
  return false;
}

}  // namespace

ListReadResult readListText(const QString& text, std::optional<int> maxLength, std::function<bool(const QString&)> valid) {
  ListReadResult out;
  QSet<QString> seen;
  const QStringList lines = textLines(text);
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = cleanLine(lines[i]);
    QStringList pieces;
    // A rule has commas of its own, so its line is one value; splitting it would tear the rule
    // apart.
    if (startsWithRuleType(line)) {
      pieces << line;
    } else {
      // Other lines may hold several items, parted by the ASCII or the full-width comma: "a, 'b'"
      // gives "a" and "b".
      for (QString piece : line.split(QRegularExpression(QStringLiteral("[,\uFF0C]")))) pieces << unquote(piece.trimmed());
    }
    for (const QString& value : pieces) {
      // Blank lines and doubled commas end here without an issue.
      if (value.isEmpty()) continue;
      // The length, in UTF-16 units, is tested first, so a value that is too long gets one issue
      // and never reaches `valid`. Repeats are looked for last: a repeated good value is dropped
      // and the first keeps its place, but a repeated bad one is reported each time.
      if (maxLength && value.size() > *maxLength) {
        out.issues.push_back({i + 1, QuickEditIssueKind::tooLong, value});
      } else if (valid && !valid(value)) {
        out.issues.push_back({i + 1, QuickEditIssueKind::invalid, value});
      } else if (!seen.contains(value)) {
        seen.insert(value);
        out.values << value;
      }
    }
  }
  return out;
}

MapReadResult readMapText(const QString& text, bool ignoreKeyCase, int maxKeyLength, int maxValueLength) {
  MapReadResult out;
  QSet<QString> seen;
  const QStringList lines = textLines(text);
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = cleanLine(lines[i]);
    if (line.isEmpty()) continue;
    QString key, value;
    // The first whitespace parts key and value, and "=" does so only in a line without whitespace.
    // "a: b" gives "a:" and "b"; "a=b" is cut at the sign; "a:b" has neither and is reported as
    // missing its value.
    const qsizetype space = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
    if (space >= 0) {
      key = line.left(space);
      value = line.mid(space).trimmed();
      // Handles a separator that stands apart from the key: "a = b" and "a : b" both leave "b". A
      // colon counts only with a space after it, so "a :80" keeps ":80" as its value.
      if (value.startsWith(u'=') || value.startsWith(QStringLiteral(": "))) value = value.mid(1).trimmed();
    } else {
      const qsizetype eq = line.indexOf(u'=');
      if (eq < 0) {
        out.issues.push_back({i + 1, QuickEditIssueKind::missingValue, line});
        continue;
      }
      key = line.left(eq);
      value = line.mid(eq + 1);
    }
    // The separator may still hang on the key, as in "a: b" or "a= b".
    if (key.endsWith(u':') || key.endsWith(u'=')) key.chop(1);
    key = unquote(key.trimmed());
    value = unquote(value.trimmed());
    // Tested after unquoting, so a value of two bare quotes counts as missing too.
    if (key.isEmpty() || value.isEmpty()) {
      out.issues.push_back({i + 1, QuickEditIssueKind::missingValue, line});
      continue;
    }
    if (key.size() > maxKeyLength) {
      out.issues.push_back({i + 1, QuickEditIssueKind::keyTooLong, key});
      continue;
    }
    if (value.size() > maxValueLength) {
      out.issues.push_back({i + 1, QuickEditIssueKind::tooLong, value});
      continue;
    }
    // The folded key serves only for comparison; the entry keeps the case typed. With
    // `ignoreKeyCase`, "Host" followed by "host" leaves the first alone. A key is marked as seen
    // only after its entry passed the checks, so a rejected line does not block a later good one.
    const QString id = ignoreKeyCase ? key.toLower() : key;
    if (seen.contains(id)) continue;
    seen.insert(id);
    out.entries.emplace_back(key, value);
  }
  return out;
}

QString issueLines(const std::vector<QuickEditIssue>& issues, const std::function<QString(const QuickEditIssue&)>& text) {
  const AppLocalizations t;
  QStringList lines;
  for (size_t i = 0; i < issues.size() && i < 3; ++i) lines << t.lineIssueTip(issues[i].line, text(issues[i]));
  return lines.join(u'\n');
}

// The parameters are taken by value because the coroutine may be suspended long after the caller's
// arguments are gone.
QCoro::Task<bool> quickEditLeave(QString original, QString edited, QuickEditSave save, std::optional<QString> invalidMessage,
                                 QWidget* context, QuickEditAsk ask) {
  if (edited == original) co_return true;
  // Kept outside the handlers because `co_await` is not allowed inside a catch block; the question
  // has to wait until the try is over. YAML errors are caught first, since their type also derives
  // from `std::exception`.
  QString message;
  try {
    co_await save(edited);
    co_return true;
  } catch (const YAML::Exception& e) {
    message = invalidMessage.value_or(QString::fromStdString(e.what()));
  } catch (const std::exception& e) {
    message = compactError(e);
  }
  if (!ask) {
    ask = [](QString text, QWidget* where) -> QCoro::Task<std::optional<bool>> {
      manager::MessageOptions options;
      options.context = where;
      options.destructive = true;
      co_return co_await manager::dialogs().showMessage(std::move(text), std::move(options));
    };
  }
  const std::optional<bool> answer = co_await ask(message + QStringLiteral("\n\n") + AppLocalizations().discardChanges(), context);
  // A dismissed question has no answer and counts as a no.
  co_return answer.value_or(false);
}

orvia::RouteFuture<QVariant> showQuickEdit(state::Container& container, QWidget* context, QuickEditSave save, QString text,
                                           QString title, QuickEditOptions options) {
  orvia::Navigator* navigator = orvia::Navigator::of(context);
  // With no navigator the future is already done, holds an empty value, and `save` is never
  // called.
  if (!navigator) return orvia::RouteFuture<QVariant>::ready(QVariant());
  state::Container* cp = &container;
  // The builder outlives this call, so it copies what it needs. The container is held by pointer
  // and must outlive the route.
  const auto build = [cp, save, text, title, options](QWidget* parent) -> QWidget* {
    EditorPageConfig config{.title = title, .text = text, .language = options.language, .schema = options.schema};
    config.readOnly = false;
    // `text` is compared with the content at leaving, so an untouched text closes the page without
    // being parsed.
    config.onPop = [save, text, invalid = options.invalidMessage](QWidget* page, QString, EditorContent content) {
      return quickEditLeave(text, content.readText(), save, invalid, page);
    };
    return new EditorPage(*cp, std::move(config), parent);
  };
  if (orvia::ViewScope::isMobileOf(context)) return navigator->push(std::make_unique<orvia::CardPageRoute>(build));
  return navigator->push(std::make_unique<orvia::FadePageRoute>(build));
}

QuickEditSave listQuickEditSave(std::function<void(QStringList)> onChanged, std::optional<int> itemMaxLength,
                                std::function<std::optional<QString>(const QString&)> itemValidator) {
  // The captures of a coroutine lambda live in the lambda and not in the coroutine's frame, so the
  // function object must outlive a running task; `quickEditLeave` holds it by value for that.
  return [onChanged, itemMaxLength, itemValidator](QString text) -> QCoro::Task<void> {
    std::function<bool(const QString&)> valid;
    // The validator answers with a message for a bad item and nothing for a good one, while the
    // reader wants true for good. Without a validator `valid` stays empty and the reader skips the
    // test.
    if (itemValidator) valid = [itemValidator](const QString& v) { return !itemValidator(v).has_value(); };
    const ListReadResult read = readListText(text, itemMaxLength, valid);
    if (!read.issues.empty()) {
      const AppLocalizations t;
      throw MessageException(issueLines(read.issues, [&](const QuickEditIssue& issue) {
        // The issue carries only the raw item, so the validator runs again for its message. What
        // falls through is a length issue, which arises only with a maximum set.
        if (issue.kind == QuickEditIssueKind::invalid && itemValidator) return itemValidator(issue.raw).value_or(QString());
        return t.maxLengthTip(t.value(), itemMaxLength.value_or(0));
      }));
    }
    onChanged(read.values);
    co_return;
  };
}

orvia::RouteFuture<QVariant> showListQuickEdit(state::Container& container, QWidget* context, QStringList items,
                                               std::function<void(QStringList)> onChanged, QString title,
                                               std::optional<int> itemMaxLength,
                                               std::function<std::optional<QString>(const QString&)> itemValidator) {
  return showQuickEdit(container, context, listQuickEditSave(std::move(onChanged), itemMaxLength, std::move(itemValidator)),
                       items.join(u'\n'), title, {.language = Language::text});
}

QuickEditSave mapQuickEditSave(std::function<void(std::vector<std::pair<QString, QString>>)> onChanged, int maxKeyLength,
                               int maxValueLength, bool ignoreKeyCase, QStringList reservedKeys) {
  return [=](QString text) -> QCoro::Task<void> {
    const MapReadResult read = readMapText(text, ignoreKeyCase, maxKeyLength, maxValueLength);
    const AppLocalizations t;
    if (!read.issues.empty()) {
      throw MessageException(issueLines(read.issues, [&](const QuickEditIssue& issue) {
        switch (issue.kind) {
          case QuickEditIssueKind::keyTooLong: return t.maxLengthTip(t.key(), maxKeyLength);
          case QuickEditIssueKind::tooLong: return t.maxLengthTip(t.value(), maxValueLength);
          // Of the kinds `readMapText` reports, only the missing value is left here.
          default: return t.emptyTip(t.value());
        }
      }));
    }
    // Reserved keys are compared under the same case rule as repeated keys, and the first match
    // throws before `onChanged` has seen anything.
    for (const auto& [key, value] : read.entries) {
      for (const QString& reserved : reservedKeys) {
        const bool same = ignoreKeyCase ? key.toLower() == reserved.toLower() : key == reserved;
        if (same) throw MessageException(t.existsTip(key));
      }
    }
    onChanged(read.entries);
    co_return;
  };
}

orvia::RouteFuture<QVariant> showMapQuickEdit(state::Container& container, QWidget* context,
                                              std::vector<std::pair<QString, QString>> entries, int maxKeyLength,
                                              std::function<void(std::vector<std::pair<QString, QString>>)> onChanged,
                                              QString title, int maxValueLength, bool ignoreKeyCase, QStringList reservedKeys) {
  QStringList lines;
  // Written in the form `readMapText` takes apart again: "a: b" is cut at the space and the colon
  // is chopped off the key.
  for (const auto& [k, v] : entries) lines << k + QStringLiteral(": ") + v;
  QuickEditSave save = mapQuickEditSave(std::move(onChanged), maxKeyLength, maxValueLength, ignoreKeyCase, std::move(reservedKeys));
  return showQuickEdit(container, context, save, lines.join(u'\n'), title, {.language = Language::text});
}

}  // namespace veldra
