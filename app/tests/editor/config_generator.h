/*
 * Builds the configuration and the expected reading side by side, without parsing anything.
 * generateConfig drives one ConfigWriter, and every line passes through add(), which stores it
 * with the path that is current at that moment. header() and item() open a block and need a
 * matching end(), which records the fold and returns to the outer path. The result depends only on
 * the target line count, so tests can rely on exact names and positions.
 */
#pragma once
// Writes a realistic core configuration of about a given number of lines and records, from
// the structure it writes, what the line model must read for every line (indentation, dash,
// key, value and the path of its mapping) and which blocks fold.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "editor/yaml_line.h"

namespace veldra::test {

struct GeneratedLine {
  QString text;
  std::optional<YamlLine> parsed;  // nothing for blank and comment lines
  std::vector<YamlStep> path;      // the path of the mapping the line belongs to
};

struct GeneratedConfig {
  std::vector<GeneratedLine> lines;
  // Counted from 0 and in the order in which blocks close, so an inner block comes before the one
  // around it.
  std::vector<std::pair<int, int>> folds;  // header line, last line of its block
  QStringList proxyNames;
  QStringList groupNames;

  // Ends with a line break, so splitting the text at line breaks yields one empty line more than
  // lines holds.
  QString text() const {
    QStringList out;
    for (const auto& l : lines) out.push_back(l.text);
    return out.join(u'\n') + u'\n';
  }
};

class ConfigWriter {
 public:
  GeneratedConfig config;

  void blank() { add(QString(), std::nullopt); }
  void comment(int indent, const QString& text) { add(QString(indent, u' ') + QStringLiteral("# ") + text, std::nullopt); }

  // "key: value"; `rawKey`/`rawValue` as written, `key`/`value` as read.
  void scalar(int indent, const QString& rawKey, const QString& rawValue, const QString& key, const QString& value) {
    // The content keeps quotes and trailing comments: "mode: rule # or global" is stored whole,
    // while the expected value is just "rule".
    const QString content = rawKey + QStringLiteral(": ") + rawValue;
    add(QString(indent, u' ') + content, line(indent, false, content, key, value));
  }
  void scalar(int indent, const QString& key, const QString& value) { scalar(indent, key, value, key, value); }

  // "key:" opening a block of deeper lines.
  void header(int indent, const QString& rawKey, const QString& key) {
    const QString content = rawKey + u':';
    // Added before the block opens, so the header carries the path of its parent mapping. Its
    // value is an empty string, not nullopt, which is kept for lines without a key.
    add(QString(indent, u' ') + content, line(indent, false, content, key, QString()));
    open(YamlKeyStep{key});
  }
  void header(int indent, const QString& key) { header(indent, key, key); }

  // "- key: value" starting a list item that is a mapping; its other keys follow at indent + 2.
  void item(int indent, const QString& key, const QString& rawValue, const QString& value) {
    const QString content = key + QStringLiteral(": ") + rawValue;
    // The dash line already belongs to the item's mapping, so the step is on the path while the
    // line is added. It is taken off again because open() must note the outer depth before it
    // pushes the step itself. For an item directly under proxies the line's path has two steps and
    // the noted depth is 1.
    path_.push_back(YamlItemStep{});
    add(QString(indent, u' ') + QStringLiteral("- ") + content, line(indent, true, content, key, value));
    path_.pop_back();
    open(YamlItemStep{});
  }
  // "- text": an item of a list of scalars, or a flow mapping (no key).
  void scalarItem(int indent, const QString& text) {
    // Same path as for a mapping item, but no block is opened, so no end() may follow.
    path_.push_back(YamlItemStep{});
    add(QString(indent, u' ') + QStringLiteral("- ") + text, line(indent, true, text, std::nullopt, std::nullopt));
    path_.pop_back();
  }
  void end() {
    // Copied, not referenced, because the entry is popped next. A block must be open, as back() on
    // an empty vector is undefined.
    const auto [header, depth] = blocks_.back();
    blocks_.pop_back();
    // Blank lines before the end are left out of the fold, and a header with nothing below it
    // gives no fold at all.
    if (lastContent_ > header) config.folds.emplace_back(header, lastContent_);
    path_.resize(depth);
  }

 private:
  YamlLine line(int indent, bool item, const QString& content, std::optional<QString> key, std::optional<QString> value) {
    YamlLine l;
    l.indent = indent;
    l.isItem = item;
    // "- " takes two columns: an item at indent 2 has its content at column 4, where its other
    // keys are written.
    l.contentColumn = indent + (item ? 2 : 0);
    l.content = content;
    l.key = std::move(key);
    l.value = std::move(value);
    return l;
  }
  void add(QString text, std::optional<YamlLine> parsed) {
    // Tested before text is moved into the record. Comment lines count as content, so one written
    // before end() would lengthen the fold.
    const bool content = !text.trimmed().isEmpty();
    config.lines.push_back(GeneratedLine{std::move(text), std::move(parsed), path_});
    if (content) lastContent_ = static_cast<int>(config.lines.size()) - 1;
  }
  void open(YamlStep step) {
    // Takes the line added last as the block's header, so open() must directly follow the add() of
    // that line.
    blocks_.emplace_back(static_cast<int>(config.lines.size()) - 1, path_.size());
    path_.push_back(std::move(step));
  }

  std::vector<YamlStep> path_;
  // For each open block, innermost last: its header line and the length of path_ outside it.
  std::vector<std::pair<int, size_t>> blocks_;
  int lastContent_ = -1;
};

// About `targetLines` lines: settings, DNS, TUN, proxies of several types, groups, rule
// providers and rules, with comments, blank lines, quoted keys and values.
inline GeneratedConfig generateConfig(int targetLines) {
  ConfigWriter w;
  w.comment(0, QStringLiteral("generated profile"));
  w.scalar(0, QStringLiteral("mixed-port"), QStringLiteral("7890"));
  w.scalar(0, QStringLiteral("allow-lan"), QStringLiteral("false"));
  w.scalar(0, QStringLiteral("mode"), QStringLiteral("rule # or global"), QStringLiteral("mode"), QStringLiteral("rule"));
  w.scalar(0, QStringLiteral("log-level"), QStringLiteral("info"));
  w.scalar(0, QStringLiteral("external-controller"), QStringLiteral("'127.0.0.1:9090'"), QStringLiteral("external-controller"),
           QStringLiteral("127.0.0.1:9090"));
  w.blank();
  w.header(0, QStringLiteral("dns"));
  w.scalar(2, QStringLiteral("enable"), QStringLiteral("true"));
  w.scalar(2, QStringLiteral("enhanced-mode"), QStringLiteral("fake-ip"));
  w.scalar(2, QStringLiteral("fake-ip-range"), QStringLiteral("198.18.0.1/16"));
  w.header(2, QStringLiteral("nameserver"));
  w.scalarItem(4, QStringLiteral("https://doh.pub/dns-query"));
  w.scalarItem(4, QStringLiteral("223.5.5.5"));
  w.end();
  w.header(2, QStringLiteral("nameserver-policy"));
  w.header(4, QStringLiteral("'geosite:cn'"), QStringLiteral("geosite:cn"));
  w.scalarItem(6, QStringLiteral("223.5.5.5"));
  w.end();
  w.end();
  w.end();
  w.header(0, QStringLiteral("tun"));
  w.scalar(2, QStringLiteral("enable"), QStringLiteral("false"));
  w.scalar(2, QStringLiteral("stack"), QStringLiteral("mixed"));
  w.header(2, QStringLiteral("dns-hijack"));
  w.scalarItem(4, QStringLiteral("any:53"));
  w.end();
  w.end();
  w.blank();

  // What follows the proxies takes about a fifth of the lines.
  const int proxies = std::max(4, (targetLines * 4 / 5 - 30) / 11);
  // A target of 3000 gives (2400 - 30) / 11 = 215 proxies and 4 groups. Small targets fall back to
  // 4 proxies and 2 groups.
  const int groups = std::max(2, proxies / 50);
  w.header(0, QStringLiteral("proxies"));
  for (int i = 0; i < proxies; ++i) {
    const QString name = QStringLiteral("node %1").arg(i, 5, 10, QChar(u'0'));
    // Added before the branch for flow mappings, so that index i in the list is always proxy i, as
    // the group lists below need.
    w.config.proxyNames.push_back(name);
    // Proxies 9, 19 and so on are flow mappings on one line. They open no block, and continue
    // skips the end() that closes the others.
    if (i % 10 == 9) {
      w.scalarItem(2, QStringLiteral("{name: \"%1\", type: trojan, server: t%2.example.com, port: 443}").arg(name).arg(i));
      continue;
    }
    w.item(2, QStringLiteral("name"), u'"' + name + u'"', name);
    switch (i % 3) {
      case 0:
        w.scalar(4, QStringLiteral("type"), QStringLiteral("vmess"));
        w.scalar(4, QStringLiteral("server"), QStringLiteral("v%1.edge-cdn.example-provider.net").arg(i));
        w.scalar(4, QStringLiteral("port"), QStringLiteral("443"));
        w.scalar(4, QStringLiteral("uuid"), QStringLiteral("0b6a4f7e-1c2d-4e5f-8a9b-%1").arg(i, 12, 10, QChar(u'0')));
        w.scalar(4, QStringLiteral("network"), QStringLiteral("ws"));
        w.header(4, QStringLiteral("ws-opts"));
        w.scalar(6, QStringLiteral("path"), QStringLiteral("/ws"));
        w.header(6, QStringLiteral("headers"));
        w.scalar(8, QStringLiteral("Host"), QStringLiteral("v%1.edge-cdn.example-provider.net").arg(i));
        w.end();
        w.end();
        break;
      case 1:
        w.scalar(4, QStringLiteral("type"), QStringLiteral("ss"));
        w.scalar(4, QStringLiteral("server"), QStringLiteral("s%1.edge-cdn.example-provider.net").arg(i));
        w.scalar(4, QStringLiteral("port"), QStringLiteral("8388 # plain"), QStringLiteral("port"), QStringLiteral("8388"));
        w.scalar(4, QStringLiteral("cipher"), QStringLiteral("aes-128-gcm"));
        // The quotes are needed: in YAML an unquoted ": " would be read as a key and its value.
        w.scalar(4, QStringLiteral("password"), QStringLiteral("'p: %1'").arg(i), QStringLiteral("password"),
                 QStringLiteral("p: %1").arg(i));
        w.scalar(4, QStringLiteral("udp"), QStringLiteral("true"));
        break;
      default:
        w.scalar(4, QStringLiteral("type"), QStringLiteral("hysteria2"));
        w.scalar(4, QStringLiteral("server"), QStringLiteral("h%1.edge-cdn.example-provider.net").arg(i));
        w.scalar(4, QStringLiteral("port"), QStringLiteral("443"));
        w.scalar(4, QStringLiteral("password"), QStringLiteral("secret"));
        w.header(4, QStringLiteral("alpn"));
        w.scalarItem(6, QStringLiteral("h3"));
        w.end();
        // Written after the nested list is closed, which checks that a key following a deeper
        // block gets the proxy's own path again.
        w.scalar(4, QStringLiteral("sni"), QStringLiteral("h%1.edge-cdn.example-provider.net").arg(i));
        break;
    }
    w.end();
  }
  w.end();
  w.blank();
  w.comment(0, QStringLiteral("groups"));
  w.header(0, QStringLiteral("proxy-groups"));
  for (int g = 0; g < groups; ++g) {
    const QString name = QStringLiteral("Group %1").arg(g);
    w.config.groupNames.push_back(name);
    w.item(2, QStringLiteral("name"), name, name);
    w.scalar(4, QStringLiteral("type"), g % 2 ? QStringLiteral("select") : QStringLiteral("url-test"));
    w.header(4, QStringLiteral("proxies"));
    // Deals the proxies out in turn, so each is in exactly one group: with 4 groups, Group 1 gets
    // proxies 1, 5, 9 and so on.
    for (int i = g; i < proxies; i += groups) w.scalarItem(6, w.config.proxyNames[i]);
    w.end();
    w.end();
  }
  w.end();
  w.header(0, QStringLiteral("rule-providers"));
  for (const char* provider : {"reject", "direct"}) {
    w.header(2, QString::fromLatin1(provider));
    w.scalar(4, QStringLiteral("type"), QStringLiteral("http"));
    w.scalar(4, QStringLiteral("behavior"), QStringLiteral("domain"));
    w.scalar(4, QStringLiteral("url"), QStringLiteral("https://example.com/%1.yaml").arg(QString::fromLatin1(provider)));
    w.end();
  }
  w.end();
  w.header(0, QStringLiteral("rules"));
  // Fills what is left, counting the MATCH line, so the result ends two lines short of the target:
  // 2998 for 3000. If the sections above have used up the room, two rules are still written.
  const int rules = std::max(2, targetLines - static_cast<int>(w.config.lines.size()) - 2);
  for (int i = 0; i + 1 < rules; ++i) {
    w.scalarItem(2, QStringLiteral("DOMAIN-SUFFIX,service-%1.static.example-cdn.com,%2").arg(i).arg(w.config.groupNames[i % groups]));
  }
  w.scalarItem(2, QStringLiteral("MATCH,DIRECT"));
  w.end();
  // A member of a local object is not moved implicitly on return, so without std::move all lines
  // would be copied.
  return std::move(w.config);
}

}  // namespace veldra::test
