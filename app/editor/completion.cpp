/*
 * Scores, orders and trims suggestions, and builds the completion source that fits a language.
 * Candidates enter through completeFrom, or through rankSuggestions where the caller has already
 * ruled out an empty query; completionScore then decides which of them stay and in what order.
 */
#include "editor/completion.h"

#include <algorithm>

#include "editor/clash_completion.h"
#include "editor/script_completion.h"

namespace veldra {

namespace {
// Digits and letters without case are neither lower nor upper, so they start no segment by case.
bool isLower(QChar c) { return c.toUpper() != c && c.toLower() == c; }
bool isUpper(QChar c) { return c.toLower() != c && c.toUpper() == c; }
}  // namespace

// Position 0 is no segment start here, as completionScore tests the prefix first. In "proxyGroups"
// the 'G' at 5 is one.
bool startsSegment(const QString& label, qsizetype i) {
  if (i < 1 || i >= label.size()) return false;
  const QChar before = label[i - 1];
  if (before == u'-' || before == u'_' || before == u'.') return true;
  return isLower(before) && isUpper(label[i]);
}

// Three bands: prefix, segment start, letters in order. For DOMAIN-SUFFIX with its 13 characters,
// "dom" scores 2987, "DOM" 3087, "suf" 1980 (segment at 7) and "dsx" 987, so shorter labels win
// among similar matches.
std::optional<int> completionScore(const QString& label, const QString& query) {
  if (query.isEmpty()) return 0;
  const QString lowerLabel = label.toLower();
  const QString lowerQuery = query.toLower();
  const int length = static_cast<int>(label.size());
  if (lowerLabel.startsWith(lowerQuery)) return 3000 - length + (label.startsWith(query) ? 100 : 0);
  for (qsizetype i = 1; i < label.size(); ++i) {
    if (startsSegment(label, i) && QStringView(lowerLabel).mid(i).startsWith(lowerQuery)) {
      return 2000 - static_cast<int>(i) - length;
    }
  }
  if (lowerLabel.isEmpty() || lowerLabel[0] != lowerQuery[0]) return std::nullopt;
  qsizetype matched = 1;
  for (qsizetype i = 1; i < lowerLabel.size() && matched < lowerQuery.size(); ++i) {
    if (lowerLabel[i] == lowerQuery[matched]) ++matched;
  }
  if (matched < lowerQuery.size()) return std::nullopt;
  return 1000 - length;
}

// Of equal labels just the first is judged, and ties keep the caller's order through the stable
// sort.
std::vector<Suggestion> rankSuggestions(const QString& query, const std::vector<Suggestion>& suggestions) {
  struct Ranked {
    int score;
    int arrival;
    const Suggestion* suggestion;
  };
  std::vector<Ranked> ranked;
  QSet<QString> seen;
  for (const Suggestion& s : suggestions) {
    if (seen.contains(s.label)) continue;
    seen.insert(s.label);
    // Inserting a label equal to the query would change nothing, unless a snippet adds more text.
    if (s.label == query && !s.snippet) continue;
    const auto score = completionScore(s.label, query);
    if (!score) continue;
    ranked.push_back({*score, static_cast<int>(ranked.size()), &s});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
  std::vector<Suggestion> out;
  for (size_t i = 0; i < ranked.size() && i < static_cast<size_t>(kMaxSuggestions); ++i) {
    out.push_back(*ranked[i].suggestion);
  }
  return out;
}

// No query gives nothing at all, while a query without matches gives a Completion with an empty
// list.
std::optional<Completion> completeFrom(const QString& query, const std::vector<Suggestion>& suggestions) {
  if (query.isEmpty()) return std::nullopt;
  return Completion{query, rankSuggestions(query, suggestions)};
}

std::vector<Suggestion> plainSuggestions(const QStringList& labels) {
  std::vector<Suggestion> out;
  out.reserve(static_cast<size_t>(labels.size()));
  for (const QString& l : labels) out.push_back(Suggestion{l, std::nullopt, std::nullopt});
  return out;
}

// Line breaks and tabs pass unchanged, which the block snippets in ClashCompletionSource::keys
// rely on.
QString escapeSnippet(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == u'$' || c == u'}' || c == u'\\') out += u'\\';
    out += c;
  }
  return out;
}

std::optional<CompletionSource> editorCompletionSource(Language language, EditorSchema schema) {
  switch (language) {
    case Language::yaml: {
      // Copies of the returned function share this one source, and with it the names index kept
      // between requests.
      auto source = std::make_shared<ClashCompletionSource>(editorSchemaRoot(schema));
      return CompletionSource([source](const CompletionRequest& r) { return source->call(r); });
    }
    case Language::javaScript: {
      auto source = std::make_shared<ScriptCompletionSource>();
      return CompletionSource([source](const CompletionRequest& r) { return source->call(r); });
    }
    case Language::json:
    case Language::xml:
    case Language::ini:
    case Language::text: break;
  }
  return std::nullopt;
}

}  // namespace veldra
