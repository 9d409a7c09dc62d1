/*
 * Reads the current Wi-Fi name from the WLAN service and the location permission from the
 * registry. The name search walks the adapters and stops at the first connected one that gives a
 * usable SSID. The permission combines the machine's consent with the user's, and a request opens
 * the settings page when that result is not granted.
 */
#include "system/wifi_ssid_platform.h"

#include <windows.h>
#include <shellapi.h>
#include <wlanapi.h>

#include <string>

namespace veldra {
namespace {

// The user's location consent as the capability store records it.
int consentCode(HKEY root) {
  wchar_t value[32] = {};
  DWORD size = sizeof(value);
  const LONG rc = RegGetValueW(root,
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location",
                               L"Value", RRF_RT_REG_SZ, nullptr, value, &size);
  // -1 means no clear answer: the value is missing, is not a string, or does not fit the buffer.
  if (rc != ERROR_SUCCESS) return -1;
  if (lstrcmpiW(value, L"Allow") == 0) return 0;
  if (lstrcmpiW(value, L"Deny") == 0) return 1;
  return -1;
}

}  // namespace

WifiSsidReading readCurrentWifiSsid(const std::string&) {
  WifiSsidReading reading;
  HANDLE client = nullptr;
  DWORD version = 0;
  DWORD rc = WlanOpenHandle(2, nullptr, &version, &client);
  if (rc != ERROR_SUCCESS) {
    reading.problem = "WLAN service unavailable (" + std::to_string(rc) + ")";
    return reading;
  }
  reading.serviceAvailable = true;
  PWLAN_INTERFACE_INFO_LIST list = nullptr;
  if (WlanEnumInterfaces(client, nullptr, &list) == ERROR_SUCCESS && list != nullptr) {
    for (DWORD i = 0; i < list->dwNumberOfItems && !reading.ssid; ++i) {
      const WLAN_INTERFACE_INFO& info = list->InterfaceInfo[i];
      if (info.isState != wlan_interface_state_connected) continue;
      DWORD size = 0;
      PWLAN_CONNECTION_ATTRIBUTES attributes = nullptr;
      if (WlanQueryInterface(client, &info.InterfaceGuid, wlan_intf_opcode_current_connection, nullptr, &size,
                             reinterpret_cast<PVOID*>(&attributes), nullptr) != ERROR_SUCCESS ||
          attributes == nullptr) {
        // One adapter that cannot be queried does not end the search; the next may be connected.
        continue;
      }
      const DOT11_SSID& ssid = attributes->wlanAssociationAttributes.dot11Ssid;
      // ucSSID is a fixed array without a terminating null, so the length is checked against its
      // size and then bounds the copy.
      if (ssid.uSSIDLength > 0 && ssid.uSSIDLength <= DOT11_SSID_MAX_LENGTH) {
        reading.ssid = std::string(reinterpret_cast<const char*>(ssid.ucSSID), ssid.uSSIDLength);
      }
      WlanFreeMemory(attributes);
    }
    // Freed only after the loop, because info refers into the list.
    WlanFreeMemory(list);
  }
  WlanCloseHandle(client, nullptr);
  return reading;
}

int readWifiPermissionCode() {
  const int machine = consentCode(HKEY_LOCAL_MACHINE);
  if (machine == 1) return 2;  // switched off for the whole device: only an administrator can allow it
  const int user = consentCode(HKEY_CURRENT_USER);
  // Only a recorded "Deny" blocks: machine 0 with user -1 gives 0, machine -1 with user 1 gives 1.
  return user == 1 ? 1 : 0;
}

int requestWifiPermissionCode() {
  const int code = readWifiPermissionCode();
  if (code != 0) {
    // Windows asks through its privacy settings page; the user decides there.
    ShellExecuteW(nullptr, L"open", L"ms-settings:privacy-location", nullptr, nullptr, SW_SHOWNORMAL);
  }
  // ShellExecuteW does not wait for the user's decision, so this is the code from before the page
  // opened. A change there shows at the next read.
  return code;
}

}  // namespace veldra
