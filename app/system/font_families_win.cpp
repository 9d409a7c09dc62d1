// The system font collection through DirectWrite; every COM object is released on every path.
#include <windows.h>
#include <dwrite.h>

#include <system_error>

#include "base/windows_text.h"
#include "system/font_families_platform.h"

namespace veldra::platform {

namespace {

// Owns one COM reference and releases it at scope end, including when check throws. out() hands
// the empty slot to a creating call, which stores an already counted pointer there.
template <typename T>
struct ComRef {
  T* p = nullptr;
  ~ComRef() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

void check(HRESULT hr, const char* step) {
  if (FAILED(hr)) throw std::system_error(static_cast<int>(hr), std::system_category(), step);
}

// False means this family has no readable name; the caller then leaves it out and carries on.
bool familyName(IDWriteFontFamily* family, std::string& name) {
  ComRef<IDWriteLocalizedStrings> names;
  if (FAILED(family->GetFamilyNames(names.out()))) return false;
  UINT32 index = 0;
  BOOL exists = FALSE;
  // Without an en-us entry the first name, index 0, is used.
  if (FAILED(names->FindLocaleName(L"en-us", &index, &exists)) || !exists) index = 0;
  UINT32 length = 0;
  if (FAILED(names->GetStringLength(index, &length))) return false;
  // The reported length leaves out the terminator but GetString needs room for it: "Arial" has
  // length 5, gets a buffer of 6 and is cut back to 5.
  std::wstring text(length + 1, L'\0');
  if (FAILED(names->GetString(index, text.data(), length + 1))) return false;
  text.resize(length);
  name = narrow(text);
  return true;
}

}  // namespace

std::vector<std::string> systemFontFamilyNames() {
  HMODULE dwrite = LoadLibraryW(L"dwrite.dll");
  if (!dwrite) check(HRESULT_FROM_WIN32(GetLastError()), "DWriteCreateFactory");
  using Create = HRESULT(WINAPI*)(DWRITE_FACTORY_TYPE, REFIID, IUnknown**);
  auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(dwrite, "DWriteCreateFactory")));
  std::vector<std::string> out;
  // The ComRefs live inside this block, so they release their objects before either FreeLibrary
  // call unloads the code those releases run.
  try {
    if (!create) check(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "DWriteCreateFactory");
    ComRef<IDWriteFactory> factory;
    check(create(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), reinterpret_cast<IUnknown**>(factory.out())),
          "DWriteCreateFactory");
    ComRef<IDWriteFontCollection> collection;
    check(factory->GetSystemFontCollection(collection.out(), FALSE), "GetSystemFontCollection");
    const UINT32 count = collection->GetFontFamilyCount();
    for (UINT32 i = 0; i < count; ++i) {
      ComRef<IDWriteFontFamily> family;
      // One unreadable family is skipped, whereas a failed factory or collection step throws.
      if (FAILED(collection->GetFontFamily(i, family.out()))) continue;
      std::string name;
      if (familyName(family.p, name)) out.push_back(std::move(name));
    }
  } catch (...) {
    FreeLibrary(dwrite);
    throw;
  }
  FreeLibrary(dwrite);
  return out;
}

}  // namespace veldra::platform
