// The per-user WinINet proxy setting, which browsers and most programs follow.
#include "system/desktop_proxy_platform.h"

#include <windows.h>
#include <wininet.h>

#include <string>

#include "base/windows_text.h"

namespace veldra::platform {
namespace {

// Sized in two passes. With a length of -1 the count includes the terminating null: "abc" gives n
// = 4, so the string holds 3 characters and the second call writes the fourth byte, a null, onto
// the string's own terminator. Null, empty or unconvertible text comes back empty.
std::string fromWide(const wchar_t* text) {
  if (!text || !*text) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// Running programs keep the settings they have loaded until told otherwise, so the first option
// announces the change and the second makes WinINet reread it. Both calls are made even when the
// first fails.
bool notifyChanged() {
  const bool a = InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
  const bool b = InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
  return a && b;
}

// Writes flags, server and bypass in one call so no reader sees half a change.
bool writeOptions(DWORD flags, const std::wstring& server, const std::wstring& bypass, const std::wstring* autoUrl) {
  INTERNET_PER_CONN_OPTIONW options[4] = {};
  DWORD count = 0;
  options[count].dwOption = INTERNET_PER_CONN_FLAGS;
  options[count++].Value.dwValue = flags;
  // The option structure takes non-const pointers, hence these local copies; they must stay alive
  // and unresized until InternetSetOptionW returns.
  std::wstring serverBuf = server, bypassBuf = bypass, autoBuf = autoUrl ? *autoUrl : std::wstring();
  options[count].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
  options[count++].Value.pszValue = serverBuf.empty() ? nullptr : serverBuf.data();
  options[count].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
  options[count++].Value.pszValue = bypassBuf.empty() ? nullptr : bypassBuf.data();
  // A null autoUrl leaves the stored script address alone, so apply sends three options. A pointer
  // to an empty string sends a fourth with a null value, which clears the address; restore relies
  // on that difference.
  if (autoUrl) {
    options[count].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    options[count++].Value.pszValue = autoBuf.empty() ? nullptr : autoBuf.data();
  }
  INTERNET_PER_CONN_OPTION_LISTW list = {};
  list.dwSize = sizeof(list);
  // A null connection name selects the default (LAN) settings, the same ones capture reads through
  // its zeroed list.
  list.pszConnection = nullptr;
  list.dwOptionCount = count;
  list.pOptions = options;
  if (!InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list))) return false;
  return notifyChanged();
}

class WinInetProxyStore : public DesktopProxyStore {
 public:
  std::string name() const override { return "WinINet"; }
  bool present() override { return true; }

  std::optional<ProxySnapshot> capture() override {
    INTERNET_PER_CONN_OPTIONW options[4] = {};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    INTERNET_PER_CONN_OPTION_LISTW list = {};
    list.dwSize = sizeof(list);
    list.dwOptionCount = 4;
    list.pOptions = options;
    DWORD size = sizeof(list);
    // On success WinINet allocates the three strings and passes their ownership to the caller. On
    // failure nothing is captured, and start gives up before changing anything.
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) return std::nullopt;
    ProxySnapshot snapshot{{"flags", std::to_string(options[0].Value.dwValue)},
                           {"server", fromWide(options[1].Value.pszValue)},
                           {"bypass", fromWide(options[2].Value.pszValue)},
                           {"autoconfig", fromWide(options[3].Value.pszValue)}};
    // Index 0 is the numeric flags value and has no string to free. The snapshot already holds
    // UTF-8 copies, so the buffers can go.
    for (int i = 1; i < 4; ++i) {
      if (options[i].Value.pszValue) GlobalFree(options[i].Value.pszValue);
    }
    return snapshot;
  }

  bool apply(const ProxyTarget& target) override {
    std::string bypass;
    // WinINet takes the bypass list as one text split by semicolons: "localhost" and "10.*" become
    // "localhost;10.*". An empty list leaves the bypass value null.
    for (const auto& entry : target.bypass) {
      if (!bypass.empty()) bypass += ';';
      bypass += entry;
    }
    const std::string server = "127.0.0.1:" + std::to_string(target.port);
    // The flags are replaced as a whole, so automatic detection and a configuration script are
    // switched off while our proxy is set. The script's address stays stored, and restore brings
    // the old flags back.
    return writeOptions(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, wide(server), wide(bypass), nullptr);
  }

  bool restore(const ProxySnapshot& snapshot) override {
    // A key absent from the snapshot keeps its default here: a direct connection and empty texts.
    // Unknown keys are skipped.
    DWORD flags = PROXY_TYPE_DIRECT;
    std::string server, bypass, autoUrl;
    for (const auto& [key, value] : snapshot) {
      if (key == "flags") {
        // std::stoul throws on text that is no number or is out of range; returning here happens
        // before anything is written, so the current setting stays.
        try {
          flags = static_cast<DWORD>(std::stoul(value));
        } catch (...) {
          return false;
        }
      } else if (key == "server") {
        server = value;
      } else if (key == "bypass") {
        bypass = value;
      } else if (key == "autoconfig") {
        autoUrl = value;
      }
    }
    const std::wstring autoWide = wide(autoUrl);
    return writeOptions(flags, wide(server), wide(bypass), &autoWide);
  }
};

}  // namespace

std::vector<std::unique_ptr<DesktopProxyStore>> desktopProxyStores(const std::vector<std::string>&) {
  std::vector<std::unique_ptr<DesktopProxyStore>> stores;
  stores.push_back(std::make_unique<WinInetProxyStore>());
  return stores;
}

}  // namespace veldra::platform
