#pragma once
// Find and replace over a code editor's text: plain text, case-sensitive, whole word or a
// regular expression (matched line by line); the matches, the current one, next and previous
// (which select the match), replace one and replace all (one undo step). The find panel is
// a view of this controller; whether it is open and in replace mode lives here too.

#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

#include "orvia_ui/codeedit/code_edit_controller.h"

namespace orvia {

struct FindMatch {
  TextPos start;
  TextPos end;
  bool operator==(const FindMatch&) const = default;
};

struct FindOptions {
  bool caseSensitive = false;
  bool wholeWord = false;
  bool regex = false;
};

// Every match of `query` in `store`; an empty query or an invalid expression finds nothing.
std::vector<FindMatch> findAll(const TextStore& store, const QString& query, FindOptions options);

class FindController : public QObject {
  Q_OBJECT
 public:
  explicit FindController(CodeEditController* editor, QObject* parent = nullptr);

  CodeEditController* editor() const { return editor_; }

  bool isOpen() const { return open_; }
  bool replaceMode() const { return replaceMode_; }
  void show(bool replace);
  void hide();
  void toggleReplaceMode();

  const QString& query() const { return query_; }
  void setQuery(const QString& query);
  const QString& replacement() const { return replacement_; }
  void setReplacement(const QString& text);
  FindOptions options() const { return options_; }
  void toggleCaseSensitive();
  void toggleWholeWord();
  void toggleRegex();
  // A regular-expression query that does not compile.

  const std::vector<FindMatch>& matches() const { return matches_; }
  std::optional<int> current() const { return current_; }
  void next();
  void previous();
  void replaceCurrent();
  void replaceAll();

 signals:
  void changed();

 private:
  void research(bool keepCurrent);
  void select(int index);
  QString replacementFor(const FindMatch& match) const;

  CodeEditController* editor_;
  bool open_ = false;
  bool replaceMode_ = false;
  bool selfEdit_ = false;
  QString query_;
  QString replacement_;
  FindOptions options_;
  std::vector<FindMatch> matches_;
  std::optional<int> current_;
};

}  // namespace orvia
