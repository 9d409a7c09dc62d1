// veldra-compile PROFILE.yaml [--patch patch.json] [--state state.json] [--profiles DIR]
//
// Compiles one profile the way a profile setup does and prints the compiled YAML, then
// "md5: <digest>" and "counts: groups=<n> proxies=<n> rules=<n>". The state file holds the
// rest of the compilation's input (all keys optional):
//   {"profileId": 1, "type": "url"|"file"|"custom", "safeMode": false,
//    "bypassPrivateRoute": false, "appendSystemDns": false, "defaultUA": "...",
//    "authentication": ["user:pass"], "matchTarget": "...",
//    "rules": ["MATCH,DIRECT"], "addedRules": ["DOMAIN,a,DIRECT"], "proxyGroups": [{...}],
//    "customProxies": [{...}], "overrides": {...},
//    "injectedProxyProviders": {...}, "injectedRuleProviders": {...}}
// A custom profile compiles from its rows: the profile file is ignored and its proxies are
// the "customProxies" definitions.

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "base/plain_yaml.h"
#include "compile/profile_compile.h"
#include "models/proxy_group.h"

using namespace veldra;

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw AppException("cannot read " + path);
  return f.readAll();
}

QList<Rule> rulesOf(const Json& lines) {
  QList<Rule> out;
  qint64 id = 1;
  for (const auto& l : lines) out << Rule::parse(fromStd(l.get<std::string>()), id++);
  return out;
}

int usage() {
  std::fputs("usage: veldra-compile PROFILE.yaml [--patch patch.json] [--state state.json] [--profiles DIR]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QString profilePath, patchPath, statePath, profilesDir = QStringLiteral("/profiles");
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == u"--patch" && hasValue) patchPath = args[++i];
    else if (a == u"--state" && hasValue) statePath = args[++i];
    else if (a == u"--profiles" && hasValue) profilesDir = args[++i];
    else if (!a.startsWith(u"--") && profilePath.isEmpty()) profilePath = a;
    else return usage();
  }
  if (profilePath.isEmpty()) return usage();
  try {
    const Json state = statePath.isEmpty() ? Json::object() : Json::parse(readFile(statePath).toStdString());
    JsonIn in(state);
    MakeRealProfileState s;
    s.profilesPath = profilesDir;
    s.profileId = in.opt<qint64>("profileId", 1);
    const QString type = in.opt<QString>("type", QStringLiteral("file"));
    if (!patchPath.isEmpty()) s.realPatchConfig = PatchClashConfig::fromJson(Json::parse(readFile(patchPath).toStdString()));
    if (const Json* o = in.find("overrides")) s.overrides = ProfileOverrides::fromJson(*o);
    s.safeMode = in.opt<bool>("safeMode", false);
    s.bypassPrivateRoute = in.opt<bool>("bypassPrivateRoute", false);
    s.appendSystemDns = in.opt<bool>("appendSystemDns", false);
    s.defaultUA = in.opt<QString>("defaultUA", QStringLiteral("veldra"));
    s.authentication = in.opt<QStringList>("authentication", {});
    s.matchTarget = in.maybe<QString>("matchTarget");
    s.keepEmptyDnsOverrides = type != u"custom";
    s.defaultDirectDns = type == u"url";
    if (const Json* p = in.find("injectedProxyProviders")) s.injectedProxyProviders = *p;
    if (const Json* p = in.find("injectedRuleProviders")) s.injectedRuleProviders = *p;
    if (type == u"custom") {
      Json proxies = Json::array();
      if (const Json* c = in.find("customProxies")) proxies = *c;
      s.rawConfig = Json{{"proxies", proxies}};
      if (const Json* r = in.find("rules")) s.rules = rulesOf(*r);
      if (const Json* g = in.find("proxyGroups")) {
        for (const auto& item : *g) s.proxyGroups << ProxyGroup::fromJson(item);
      }
    } else {
      s.rawConfig = loadPlainYaml(readFile(profilePath));
      if (const Json* r = in.find("addedRules")) s.addedRules = rulesOf(*r);
    }
    const MakeRealProfileResult r = makeRealProfile(s);
    const QByteArray out = r.yaml + "md5: " + r.md5.toUtf8() +
                           QStringLiteral("\ncounts: groups=%1 proxies=%2 rules=%3\n")
                               .arg(r.counts.groups).arg(r.counts.proxies).arg(r.counts.rules).toUtf8();
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veldra-compile: %s\n", e.what());
    return 1;
  }
}
