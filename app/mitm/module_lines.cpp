#include "mitm/module_lines.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

namespace veldra {

using namespace Qt::StringLiterals;

namespace {

class TranslatingMerger final : public MitmModuleMerger {
 public:
  Result merge(const QStringList& hostnames, const QList<MitmModuleSource>& modules) const override {
    std::vector<MitmModuleContent> contents;
    contents.reserve(static_cast<std::size_t>(modules.size()));
    for (const auto& m : modules) contents.push_back(parseMitmModule(m.text, m.argumentValues, m.resources));
    MitmMergeResult merged = mergeMitmModules(hostnames, contents);
    return Result{std::move(merged.rules), std::move(merged.ruleLines)};
  }
};

std::optional<QString> sectionOf(const QString& line) {
  static const QRegularExpression section = mitm::ecmaPattern(u"^\\[([^\\]]+)\\]$"_s);
  const auto m = section.match(line.trimmed());
  return m.hasMatch() ? std::optional<QString>(m.captured(1).trimmed()) : std::nullopt;
}

}  // namespace

MitmMergeResult mergeMitmModules(const QStringList& hostnames, const std::vector<MitmModuleContent>& contents) {
  MitmMergeResult out;
  out.rules.hostname = hostnames;
  for (const auto& c : contents) out.rules.hostname += c.insertHostnames;
  for (const auto& c : contents) {
    out.rules.hostname += c.appendHostnames;
    out.rules.urlRewrite += c.urlRewrite;
    out.rules.headerRewrite += c.headerRewrite;
    out.rules.bodyRewrite += c.bodyRewrite;
    out.rules.mapLocal += c.mapLocal;
    out.rules.script += c.script;
    out.ruleLines += c.rules;
  }
  return out;
}

std::shared_ptr<const MitmModuleMerger> mitmModuleMerger() {
  static const auto merger = std::make_shared<const TranslatingMerger>();
  return merger;
}

QStringList mitmScriptScope(const QString& text, const MitmResourceFiles& resources,
                            const MitmArgumentValues& values) {
  const MitmModuleContent c = parseMitmModule(text, values, resources);
  QStringList out;
  QSet<QString> seen;
  for (const QString& line : c.scriptDeclarations + c.script) {
    if (!seen.contains(line)) {
      seen.insert(line);
      out << line;
    }
  }
  return out;
}

QString mitmResourceName(const QString& address, const QByteArray& bytes) {
  static const QRegularExpression extension = mitm::ecmaPattern(u"^\\.[A-Za-z0-9]{1,8}$"_s);
  const QUrl url(address, QUrl::StrictMode);
  const QString path = url.isValid() ? url.path(QUrl::FullyDecoded) : address;
  const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = segment.lastIndexOf(u'.');
  QString ext = dot >= 0 ? segment.mid(dot) : QString();
  ext = extension.match(ext).hasMatch() ? ext.toLower() : QString();
  const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  return QString::fromLatin1(digest.left(32)) + ext;
}

std::vector<std::pair<QString, QString>> mitmAttachments(const MitmModule& module) {
  std::vector<std::pair<QString, QString>> out;
  if (module.url) return out;
  for (const auto& [key, file] : module.resources) {
    if (!isMitmResourceUrl(key)) out.emplace_back(key, file);
  }
  return out;
}

QString mitmAttachmentName(const QString& address, const QSet<QString>& taken) {
  QString name;
  const QUrl url(address, QUrl::StrictMode);
  if (url.isValid()) {
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    if (!segments.isEmpty()) name = segments.last();
  }
  for (QChar& c : name) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'.' || c == u'_' || c == u'-';
    if (!plain) c = u'_';
  }
  if (name.isEmpty() || name.startsWith(u'.')) name = u"response"_s + name;
  if (!taken.contains(name)) return name;
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  for (int n = 2;; ++n) {
    const QString candidate = stem + u'-' + QString::number(n) + ext;
    if (!taken.contains(candidate)) return candidate;
  }
}

QString mitmUrlPattern(const QString& address) {
  qsizetype cut = address.size();
  for (const QChar c : {u'?', u'#'}) {
    const qsizetype at = address.indexOf(c);
    if (at >= 0 && at < cut) cut = at;
  }
  QString escaped;
  for (const QChar c : QStringView(address).left(cut)) {
    if (QStringView(u".*+?^${}()|[]\\").contains(c)) escaped += u'\\';
    escaped += c;
  }
  return u"^"_s + escaped + u"(\\?|$)"_s;
}

QString mitmRejectLine(const QString& address) { return mitm::field(mitmUrlPattern(address)) + u" reject"_s; }

QString mitmMapLocalLine(const QString& address, const QString& contentType, const std::optional<QString>& fileName,
                         int status) {
  mitm::OrderedEntries entries;
  entries.set(u"data-type"_s, fileName ? u"file"_s : u"text"_s);
  entries.set(u"data"_s, fileName.value_or(QString()));
  if (status > 200 && status <= 999) entries.set(u"status-code"_s, QString::number(status));
  if (!contentType.isEmpty()) entries.set(u"header"_s, u"Content-Type:"_s + contentType);
  QString line = mitm::field(mitmUrlPattern(address));
  for (const auto& [key, value] : entries.items()) {
    const bool quote = value.isEmpty() || mitm::hasSpace(value) || value.contains(u'"');
    line += u' ' + key + u'=' + (quote ? mitm::quoted(value) : value);
  }
  return line;
}

std::optional<QString> mitmAddLine(const QString& text, const QString& section, const QString& line) {
  if (MitmModuleParser({}, {}).stashOverride(text)) return std::nullopt;
  QStringList lines = text.split(u'\n');
  qsizetype target = -1;
  for (qsizetype i = 0; i < lines.size() && target < 0; ++i) {
    const auto name = sectionOf(lines[i]);
    if (name && name->compare(section.trimmed(), Qt::CaseInsensitive) == 0) target = i;
  }
  if (target < 0) {
    QString head = text;
    while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
    return head + (head.isEmpty() ? QString() : u"\n\n"_s) + u'[' + section + u"]\n"_s + line + u'\n';
  }
  qsizetype at = target + 1;
  for (qsizetype i = target + 1; i < lines.size() && !sectionOf(lines[i]); ++i) {
    if (!lines[i].trimmed().isEmpty()) at = i + 1;
  }
  lines.insert(at, line);
  return lines.join(u'\n');
}

}  // namespace veldra
