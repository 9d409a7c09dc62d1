/*
 * Scores, orders and cuts lists of completion candidates, and picks the completion source for a
 * document's language. A source hands its candidates to completeFrom, which goes through
 * rankSuggestions and, label by label, completionScore. The score falls into three bands: a prefix
 * match near 3000, a match at the start of a later word segment near 2000, and letters found in
 * order near 1000. Inside a band shorter labels win, since the length is subtracted. The functions
 * keep no state between calls, but a source made by editorCompletionSource lives as long as its
 * callable.
 */
#include "editor/completion_matcher.h"

#include <QSet>

#include <algorithm>

#include "editor/clash_completion.h"
#include "editor/script_completion.h"

namespace veldra {

namespace {
bool isLower(QChar c) { return c.toUpper() != c && c.toLower() == c; }
bool isUpper(QChar c) { return c.toLower() != c && c.toUpper() == c; }
}  // namespace

// A segment starts after a hyphen, underscore or dot, or where a capital follows a small letter:
// position 6 of "proxy-groups" and position 5 of "proxyGroup" both qualify. Position 0 is refused
// because the prefix band covers it.
bool startsSegment(QStringView label, qsizetype i) {
  if (i < 1 || i >= label.size()) return false;
  const QChar before = label[i - 1];
  if (before == u'-' || before == u'_' || before == u'.') return true;
  return isLower(before) && isUpper(label[i]);
}

namespace {

// The score over texts that lower-case character by character: ASCII texts, without
// allocating (the sources score every candidate on every key press), or already lowered ones.
template <typename Lower>
std::optional<int> score(QStringView label, QStringView lowerLabel, QStringView query, QStringView lowerQuery,
                         Lower lower) {
  const qsizetype n = label.size();
  const qsizetype m = lowerQuery.size();
  auto equalLowered = [&](qsizetype at) {
    if (at + m > lowerLabel.size()) return false;
    for (qsizetype k = 0; k < m; ++k) {
      if (lower(lowerLabel[at + k]) != lower(lowerQuery[k])) return false;
    }
    return true;
  };
  const int length = static_cast<int>(n);
  // For "proxy-groups", 12 characters long, "pr" gives 3000 - 12 + 100 = 3088, while "PR" loses
  // the 100 for exact case and gives 2988.
  if (equalLowered(0)) return 3000 - length + (label.startsWith(query) ? 100 : 0);
  for (qsizetype i = 1; i < n; ++i) {
    // Lower-casing outside ASCII can change a text's length, so the index is checked against the
    // lowered label as well. "gr" in "proxy-groups" matches at 6 and gives 2000 - 6 - 12 = 1982.
    if (i < lowerLabel.size() && lower(lowerLabel[i]) == lower(lowerQuery[0]) && startsSegment(label, i) && equalLowered(i)) {
      return 2000 - static_cast<int>(i) - length;
    }
  }
  // The loosest band still demands the same first letter: "pg" finds "proxy-groups" with 988, but
  // "xg" finds nothing.
  if (lowerLabel.isEmpty() || lower(lowerLabel[0]) != lower(lowerQuery[0])) return std::nullopt;
  qsizetype matched = 1;
  for (qsizetype i = 1; i < lowerLabel.size() && matched < m; ++i) {
    if (lower(lowerLabel[i]) == lower(lowerQuery[matched])) ++matched;
  }
  if (matched < lowerQuery.size()) return std::nullopt;
  return 1000 - length;
}

bool isAscii(QStringView text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::optional<int> completionScore(const QString& label, const QString& query) {
  if (query.isEmpty()) return 0;
  if (isAscii(label) && isAscii(query)) {
    return score(label, label, query, query, [](QChar c) {
      const char16_t u = c.unicode();
      return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
    });
  }
  const QString lowerLabel = label.toLower();
  const QString lowerQuery = query.toLower();
  return score(label, lowerLabel, query, lowerQuery, [](QChar c) { return c.unicode(); });
}

std::vector<Suggestion> rankSuggestions(const QString& query, const std::vector<Suggestion>& suggestions) {
  struct Ranked {
    int score;
    int arrival;
    const Suggestion* suggestion;
  };
  std::vector<Ranked> ranked;
  QSet<QString> seen;
  for (const Suggestion& s : suggestions) {
    // The first suggestion with a label decides for that label, even if a later step drops it.
    if (seen.contains(s.label)) continue;
    seen.insert(s.label);
    // Inserting a label equal to the typed text would change nothing, whereas a snippet can still
    // add text.
    if (s.label == query && !s.snippet) continue;
    const auto score = completionScore(s.label, query);
    if (!score) continue;
    ranked.push_back({*score, static_cast<int>(ranked.size()), &s});
  }
  // Stability keeps the source's own order among equal scores; the cut to kMaxSuggestions comes
  // afterwards, so it removes the weakest.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
  std::vector<Suggestion> out;
  for (size_t i = 0; i < ranked.size() && i < static_cast<size_t>(kMaxSuggestions); ++i) {
    out.push_back(*ranked[i].suggestion);
  }
  return out;
}

std::optional<Completion> completeFrom(const QString& query, const std::vector<Suggestion>& suggestions) {
  // An empty query means no completion at all; a query without matches still gives a Completion,
  // with an empty list.
  if (query.isEmpty()) return std::nullopt;
  return Completion{query, rankSuggestions(query, suggestions)};
}

std::vector<Suggestion> plainSuggestions(const QStringList& labels) {
  std::vector<Suggestion> out;
  out.reserve(static_cast<size_t>(labels.size()));
  for (const QString& l : labels) out.push_back(Suggestion{l, std::nullopt, std::nullopt});
  return out;
}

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
      // std::function needs a copyable callable, so the source is held by a shared pointer and
      // copies of the callable use the same object.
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
