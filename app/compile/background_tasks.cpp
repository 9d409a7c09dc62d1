/*
 * Builds proxy groups, parses a configuration, reads text files and writes YAML, each as a job for
 * a worker. Each coroutine takes its input by value and moves it into the job, so the job owns its
 * data while the caller is suspended.
 */
#include "compile/background_tasks.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "base/async.h"
#include "base/exceptions.h"
#include "models/proxy_sorting.h"
#include "base/yaml_writer.h"

namespace veldra {

Groups buildGroups(const ComputeGroupsState& state) {
  const Json& proxies = state.proxiesData.proxies;
  if (!proxies.is_object() || proxies.empty()) return {};
  static const QStringList kinds{"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"};
  Groups groups;
  for (const auto& name : state.proxiesData.all) {
    // Walking the name list instead of the map keeps the listed order; a name without an entry of
    // one of the five kinds is skipped.
    const auto it = proxies.find(toStd(name));
    if (it == proxies.end() || !it->is_object()) continue;
    const auto type = it->find("type");
    if (type == it->end() || !type->is_string() || !kinds.contains(fromStd(type->get<std::string>()))) continue;
    Json copy = *it;
    Json members = Json::array();
    if (copy.contains("all") && copy["all"].is_array()) {
      for (const auto& member : copy["all"]) {
        if (!member.is_string()) continue;
        const auto m = proxies.find(member.get<std::string>());
        // Member names give way to their full proxy objects, and names with no entry are dropped.
        if (m != proxies.end()) members.push_back(*m);
      }
    }
    copy["all"] = std::move(members);
    groups << Group::fromJson(copy);
  }
  return computeSort(state.defaultTestUrl, state.delayMap, groups, state.selectedMap, state.sortType);
}

QCoro::Task<Groups> toGroupsTask(ComputeGroupsState state) {
  auto job = [state = std::move(state)] { return buildGroups(state); };
  co_return co_await runInWorker(std::move(job));
}

QCoro::Task<ClashConfig> clashConfigTask(Json config) {
  auto job = [config = std::move(config)] { return ClashConfig::fromJson(config); };
  co_return co_await runInWorker(std::move(job));
}

std::optional<QString> readTextFile(const QString& path) {
  QFileInfo info(path);
  // A directory gives none as well, whereas a file that cannot be opened throws.
  if (!info.exists() || !info.isFile()) return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw AppException("Cannot read " + path + ": " + f.errorString());
  const QByteArray bytes = f.readAll();
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Decoding happens when the result becomes a QString, so hasError() must be asked afterwards.
  // Stateless mode also reports a sequence cut off at the end of the file.
  QString text = decoder(bytes);
  if (decoder.hasError()) throw AppException("Not valid UTF-8: " + path);
  return text;
}

QCoro::Task<std::optional<QString>> readTextFileTask(QString path) {
  auto job = [path = std::move(path)] { return readTextFile(path); };
  co_return co_await runInWorker(std::move(job));
}

QCoro::Task<QString> encodeYamlTask(Json value) {
  auto job = [value = std::move(value)] { return writeYamlText(value); };
  co_return co_await runInWorker(std::move(job));
}

}  // namespace veldra
