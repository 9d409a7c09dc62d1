/*
 * Holds an installer file open and checks its Authenticode signature through that same handle.
 * holdInstaller returns an object that owns the handle; verifyAuthenticode borrows it, lets
 * WinVerifyTrust judge the file and its certificate chain, then compares the signer with the
 * expected one. The hold ends when the object is destroyed, so it must live until the installer
 * has been launched.
 */
#include "system/installer_signature.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/windows_text.h"

namespace veldra::platform {

namespace {

// Drops everything but hex digits, so a thumbprint written "AB:CD ef" becomes "abcdef" and can be
// compared as text.
std::string lowerHex(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (std::isxdigit(static_cast<unsigned char>(c))) out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

class HandleInstaller : public HeldInstaller {
 public:
  HandleInstaller(std::string path, HANDLE h) : path_(std::move(path)), handle_(h) {}
  ~HandleInstaller() override { CloseHandle(handle_); }
  const std::string& path() const override { return path_; }
  long long nativeHandle() const override { return reinterpret_cast<long long>(handle_); }

 private:
  std::string path_;
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<HeldInstaller> holdInstaller(const std::string& path, std::string& error) {
  // FILE_SHARE_READ only: nobody can write, rename or delete the file while it is held.
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null.
  if (h == INVALID_HANDLE_VALUE) {
    error = "CreateFileW failed with error " + std::to_string(GetLastError());
    return nullptr;
  }
  return std::make_unique<HandleInstaller>(path, h);
}

bool verifyAuthenticode(const HeldInstaller& file, const ExpectedSigner& expected, std::string& error) {
  // fileInfo keeps a bare pointer into this string, so it must live through both WinVerifyTrust
  // calls.
  const std::wstring widePath = wide(file.path());
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = widePath.c_str();
  // With the handle given, the check reads the file being held and need not open the path again.
  fileInfo.hFile = reinterpret_cast<HANDLE>(file.nativeHandle());
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  // Keeps the provider's state after the call, since the signer's certificate is read from it
  // below; it then has to be closed explicitly.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // Releases that state on each return path, a failed verification included. The certificate
  // pointers below belong to it and must not be used after the function ends or be freed here.
  struct Close {
    GUID& action;
    WINTRUST_DATA& data;
    ~Close() {
      data.dwStateAction = WTD_STATEACTION_CLOSE;
      WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    }
  } close{action, data};
  if (status != ERROR_SUCCESS) {
    // The status prints as a signed decimal: 0x800B0100, no signature, appears as -2146762496.
    error = "WinVerifyTrust failed with status " + std::to_string(status);
    return false;
  }
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
  CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
  // Index 0 is the signer's own certificate; higher indexes lead towards the root.
  CRYPT_PROVIDER_CERT* leaf = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
  if (!leaf || !leaf->pCert) {
    error = "the signer's certificate cannot be read";
    return false;
  }
  wchar_t name[512] = {};
  CertGetNameStringW(leaf->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
  BYTE hash[32];
  DWORD hashSize = sizeof hash;
  if (!CertGetCertificateContextProperty(leaf->pCert, CERT_SHA256_HASH_PROP_ID, hash, &hashSize)) {
    error = "the signer's thumbprint cannot be read";
    return false;
  }
  static const char* digits = "0123456789abcdef";
  std::string thumbprint;
  // High half first, so byte 0xA7 becomes "a7" and 32 bytes give 64 digits.
  for (DWORD i = 0; i < hashSize; ++i) {
    thumbprint.push_back(digits[hash[i] >> 4]);
    thumbprint.push_back(digits[hash[i] & 15]);
  }
  // A valid chain is not enough: name and thumbprint must both match. An empty expected thumbprint
  // never equals the 64 digits, so it is refused.
  if (narrow(name) != expected.subject || thumbprint != lowerHex(expected.sha256Thumbprint)) {
    error = "the package is signed by someone else";
    return false;
  }
  return true;
}

}  // namespace veldra::platform
