#pragma once
// The key of a JSON object's member: 16 bytes, texts up to 15 bytes held in place, longer
// ones in one exact heap block. A member (key and value) is then 32 bytes rather than 48,
// and members are most of a large document read into a tree (a subscription's proxies are
// maps of a few short keys). Reads as a std::string (it converts to one and to a
// string_view), and is never changed in place.

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace veldra {

class JsonKey {
 public:
  using value_type = char;
  using size_type = std::size_t;

  JsonKey() noexcept { setInline(0); }
  // Implicit, as a std::string key was: the JSON library builds keys from these.
  JsonKey(const char* s) : JsonKey(std::string_view(s)) {}
  JsonKey(const std::string& s) : JsonKey(std::string_view(s)) {}
  explicit JsonKey(std::string_view s) { init(s.data(), s.size()); }
  JsonKey(const JsonKey& o) {
    if (o.onHeap()) {
      init(o.data(), o.size());
    } else {
      std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    }
  }
  JsonKey(JsonKey&& o) noexcept {
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    o.setInline(0);
  }
  JsonKey& operator=(const JsonKey& o) {
    if (this != &o) *this = JsonKey(o);
    return *this;
  }
  JsonKey& operator=(JsonKey&& o) noexcept {
    if (this != &o) {
      release();
      std::memcpy(bytes_, o.bytes_, sizeof bytes_);
      o.setInline(0);
    }
    return *this;
  }
  ~JsonKey() { release(); }

  size_type size() const noexcept {
    if (!onHeap()) return kInline - static_cast<unsigned char>(bytes_[kInline]);
    std::uint64_t n;
    std::memcpy(&n, bytes_ + 8, 8);
    return static_cast<size_type>(n & ~kHeapFlag);
  }
  size_type length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  // Always followed by a NUL.
  const char* data() const noexcept {
    if (!onHeap()) return bytes_;
    const char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  const char* c_str() const noexcept { return data(); }
  char operator[](size_type i) const noexcept { return data()[i]; }
  char front() const noexcept { return data()[0]; }
  char back() const noexcept { return data()[size() - 1]; }
  std::string_view view() const noexcept { return {data(), size()}; }
  // The reading members of std::string that keys are used with.
  size_type find(std::string_view s, size_type from = 0) const noexcept { return view().find(s, from); }
  size_type find(char c, size_type from = 0) const noexcept { return view().find(c, from); }
  size_type rfind(std::string_view s, size_type from = std::string::npos) const noexcept { return view().rfind(s, from); }
  size_type rfind(char c, size_type from = std::string::npos) const noexcept { return view().rfind(c, from); }
  std::string substr(size_type from = 0, size_type n = std::string::npos) const { return std::string(view().substr(from, n)); }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
  int compare(std::string_view s) const noexcept { return view().compare(s); }
  std::string str() const { return std::string(view()); }

  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return str(); }

  friend bool operator==(const JsonKey& a, const JsonKey& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const JsonKey& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const JsonKey& a, const std::string& b) noexcept { return a.view() == std::string_view(b); }
  friend bool operator==(const JsonKey& a, const char* b) noexcept { return a.view() == std::string_view(b); }
  friend std::strong_ordering operator<=>(const JsonKey& a, const JsonKey& b) noexcept { return a.view() <=> b.view(); }
  friend std::strong_ordering operator<=>(const JsonKey& a, std::string_view b) noexcept { return a.view() <=> b; }
  friend std::strong_ordering operator<=>(const JsonKey& a, const std::string& b) noexcept {
    return a.view() <=> std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const JsonKey& a, const char* b) noexcept {
    return a.view() <=> std::string_view(b);
  }
  // Joined as texts, as std::string keys were.
  friend std::string operator+(std::string a, const JsonKey& b) { return a.append(b.view()); }
  friend std::string operator+(const JsonKey& a, std::string_view b) { return a.str().append(b); }
  friend std::string operator+(const JsonKey& a, const std::string& b) { return a.str().append(b); }
  friend std::string operator+(const JsonKey& a, const char* b) { return a.str().append(b); }
  friend std::string operator+(const char* a, const JsonKey& b) { return std::string(a).append(b.view()); }

 private:
  static_assert(std::endian::native == std::endian::little, "the heap flag is the top byte of the size");
  static constexpr size_type kInline = 15;
  static constexpr std::uint64_t kHeapFlag = std::uint64_t{1} << 63;

  // In place: the text, then (at byte 15) 15 minus its length, which is the NUL of a full one.
  // On the heap: the block's address, then its length with the top bit set.
  bool onHeap() const noexcept { return (static_cast<unsigned char>(bytes_[kInline]) & 0x80) != 0; }
  void setInline(size_type n) noexcept {
    bytes_[n] = '\0';
    bytes_[kInline] = static_cast<char>(kInline - n);
  }
  void init(const char* s, size_type n) {
    if (n <= kInline) {
      if (n != 0) std::memcpy(bytes_, s, n);
      setInline(n);
      return;
    }
    char* p = new char[n + 1];
    std::memcpy(p, s, n);
    p[n] = '\0';
    const std::uint64_t tagged = static_cast<std::uint64_t>(n) | kHeapFlag;
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + 8, &tagged, 8);
  }
  void release() noexcept {
    if (onHeap()) delete[] data();
  }

  alignas(8) char bytes_[16];
};

std::ostream& operator<<(std::ostream& out, const JsonKey& key);

}  // namespace veldra

template <>
struct std::hash<veldra::JsonKey> {
  std::size_t operator()(const veldra::JsonKey& key) const noexcept { return std::hash<std::string_view>{}(key.view()); }
};
