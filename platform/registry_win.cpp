/*
 * Looks a text value up in the 64-bit view of the machine's registry and then in the 32-bit one,
 * and hands back the first that has text. Names go in as UTF-8, are widened for the wide-character
 * calls, and the text found is narrowed again on the way out. A failed open, a failed query,
 * another type or an empty text all end as none, which moves the search on to the next view.
 */
#include "platform/registry.h"

#include <windows.h>

#include <vector>

namespace ravelin::platform {
namespace {

std::wstring wide_of(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only measures. As the length is passed explicitly, n counts no terminating zero
  // and the string gets exactly the converted characters.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string utf8_of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::optional<std::wstring> read_text(const std::wstring& key, const std::wstring& value,
                                      REGSAM view) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &handle) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::wstring> result;
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(handle, value.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
    // Sizes are in bytes and may be odd: 7 bytes give 3 + 1 = 4 characters, room for 8. Should the
    // value grow between the two queries, the second fails and the result stays none.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = bytes;
    if (RegQueryValueExW(handle, value.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &got) == ERROR_SUCCESS) {
      // The stored text need not end in a zero.
      std::wstring text(buffer.data(), wcsnlen(buffer.data(), got / sizeof(wchar_t)));
      if (type == REG_EXPAND_SZ) {
        // With no buffer this returns the size needed, terminating zero included.
        const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        std::vector<wchar_t> expanded(n + 1, L'\0');
        if (n > 0 && ExpandEnvironmentStringsW(text.c_str(), expanded.data(), n) > 0)
          text = expanded.data();
      }
      if (!text.empty()) result = text;
    }
  }
  RegCloseKey(handle);
  return result;
}

}  // namespace

std::optional<std::string> machine_registry_text(const std::string& key, const std::string& value) {
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    if (auto text = read_text(wide_of(key), wide_of(value), view)) return utf8_of(*text);
  }
  return std::nullopt;
}

}  // namespace ravelin::platform
