#include <windows.h>

#include "helper_error.h"
#include "service/port_publication.h"

namespace veldra::helper {

namespace {

constexpr const wchar_t* kRuntimeKey = L"SYSTEM\\CurrentControlSet\\Services\\VELDRAHelperService\\Runtime";

class RuntimeKey : public PortPublisher {
 public:
  void publish(uint16_t port) override {
    HKEY key = nullptr;
    LSTATUS s = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRuntimeKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE,
                                nullptr, &key, nullptr);
    if (s != ERROR_SUCCESS) throw HelperError::fromOs(static_cast<int32_t>(s));
    const DWORD value = port;
    s = RegSetValueExW(key, L"Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    if (s != ERROR_SUCCESS) throw HelperError::fromOs(static_cast<int32_t>(s));
  }

  void remove() override { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRuntimeKey); }
};

}  // namespace

std::unique_ptr<PortPublisher> makePortPublisher(const std::filesystem::path&) {
  return std::make_unique<RuntimeKey>();
}

}  // namespace veldra::helper
