/*
 * Implements the policy registry and the record store on Win32. Every key lives under
 * HKEY_LOCAL_MACHINE and is opened in the 64-bit view. Names and data cross the interface as UTF-8
 * and are converted to UTF-16 for the wide registry calls, then back again. Reads treat a missing
 * key as empty, and deletes treat a missing key or value as already done, so a remove can be
 * repeated. The record store keeps one text file, and a save replaces it through a temporary
 * sibling so that a failed save leaves the previous record whole.
 */
#include "installer/policy/win_policy_registry.h"

#include "core/win/owners.h"
#include "core/win/win32.h"

#include <vector>

namespace qex::policy {
namespace {

// KEY_WOW64_64KEY: the view 64-bit browsers read, whatever key a 32-bit
// program would otherwise be redirected to (Windows 7 and later, and Wine,
// share SOFTWARE\Policies between the views; the flag does not depend on it).
constexpr REGSAM kView = KEY_WOW64_64KEY;

// An empty input returns at once, because a zero length would make MultiByteToWideChar fail;
// otherwise the first call sizes the buffer and the second fills it.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

// Takes an explicit length, so registry names and data need no terminator.
std::string Utf8(const wchar_t* text, std::size_t length) {
    if (length == 0) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    return out;
}

// Adds the 64-bit view to every access. The raw result code is returned so callers can tell
// ERROR_FILE_NOT_FOUND (no such key) from other failures.
LONG Open(const std::string& key, REGSAM access, win::UniqueRegKey* out) {
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, access | kView, out->Put());
}

}  // namespace

bool WinPolicyRegistry::KeyExists(const std::string& key) {
    win::UniqueRegKey k;
    return Open(key, KEY_QUERY_VALUE, &k) == ERROR_SUCCESS;
}

// Opens the key if it already exists and creates it otherwise. The handle is closed on return,
// because only the key's existence matters.
bool WinPolicyRegistry::CreateKey(const std::string& key) {
    win::UniqueRegKey k;
    return RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_QUERY_VALUE | kView, nullptr, k.Put(), nullptr) == ERROR_SUCCESS;
}

bool WinPolicyRegistry::ReadValues(const std::string& key, std::vector<RegValue>* out) {
    out->clear();
    win::UniqueRegKey k;
    const LONG rc = Open(key, KEY_QUERY_VALUE, &k);
    // A missing key counts as success with an empty list, so callers treat it like a key that has
    // no values.
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    DWORD count = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyW(k.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    // The name length reported by RegQueryInfoKeyW excludes the terminator, hence the extra slot.
    // Both buffers are sized once from the key's largest name and data and are reused for every
    // value.
    std::vector<wchar_t> name(maxName + 1);
    // Room for a terminator the stored string may lack.
    std::vector<BYTE> data(maxData + sizeof(wchar_t));
    for (DWORD i = 0; i < count; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        // Both lengths are reset on each pass, because RegEnumValueW overwrites them with the
        // current value's sizes.
        DWORD dataSize = maxData;
        DWORD type = 0;
        // If another writer changes the values while this loop runs, this call can fail, and the
        // whole read then fails.
        if (RegEnumValueW(k.Get(), i, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) !=
            ERROR_SUCCESS)
            return false;
        RegValue v;
        v.name = Utf8(name.data(), nameLength);
        // Non-string values keep only their name, so callers still see that the name is taken.
        v.isString = type == REG_SZ || type == REG_EXPAND_SZ;
        if (v.isString) {
            const wchar_t* text = reinterpret_cast<const wchar_t*>(data.data());
            std::size_t length = dataSize / sizeof(wchar_t);
            while (length > 0 && text[length - 1] == L'\0') --length;
            v.data = Utf8(text, length);
        }
        out->push_back(v);
    }
    return true;
}

bool WinPolicyRegistry::SetString(const std::string& key, const std::string& name, const std::string& data) {
    win::UniqueRegKey k;
    if (Open(key, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return false;
    const std::wstring text = Wide(data);
    // The size is in bytes and includes the terminator: "abc" is (3 + 1) × 2 = 8.
    const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(k.Get(), Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          size) == ERROR_SUCCESS;
}

bool WinPolicyRegistry::DeleteValue(const std::string& key, const std::string& name) {
    win::UniqueRegKey k;
    const LONG rc = Open(key, KEY_SET_VALUE, &k);
    // A missing key or value counts as deleted, so removal can be repeated.
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) return false;
    const LONG del = RegDeleteValueW(k.Get(), Wide(name).c_str());
    return del == ERROR_SUCCESS || del == ERROR_FILE_NOT_FOUND;
}

// The registry offers no rename, so the value is copied under the new name with its original type
// and the old name is then deleted. A failure after the set leaves both names in place.
bool WinPolicyRegistry::RenameValue(const std::string& key, const std::string& from, const std::string& to) {
    win::UniqueRegKey k;
    if (Open(key, KEY_QUERY_VALUE | KEY_SET_VALUE, &k) != ERROR_SUCCESS) return false;
    const std::wstring source = Wide(from);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(k.Get(), source.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    // One spare byte, so a zero-size value still gets a real buffer pointer.
    std::vector<BYTE> data(size + 1);
    if (RegQueryValueExW(k.Get(), source.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return false;
    if (RegSetValueExW(k.Get(), Wide(to).c_str(), 0, type, data.data(), size) != ERROR_SUCCESS) return false;
    return RegDeleteValueW(k.Get(), source.c_str()) == ERROR_SUCCESS;
}

bool WinPolicyRegistry::DeleteKeyIfEmpty(const std::string& key) {
    {
        win::UniqueRegKey k;
        const LONG rc = Open(key, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &k);
        if (rc == ERROR_FILE_NOT_FOUND) return true;
        if (rc != ERROR_SUCCESS) return false;
        DWORD subkeys = 0, values = 0;
        if (RegQueryInfoKeyW(k.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        // A key that still holds values or subkeys is left in place and still reports success;
        // only an empty key is deleted.
        if (subkeys != 0 || values != 0) return true;
    }
    // kView makes the delete act on the same 64-bit view that Open used.
    return RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), kView, 0) == ERROR_SUCCESS;
}

bool FileRecordStore::Load(std::string* text) {
    text->clear();
    win::UniqueFile f(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    // A missing or unopenable file returns false, with the text left empty.
    if (!f) return false;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f.Get(), buf, sizeof(buf), &got, nullptr) && got > 0) text->append(buf, got);
    return true;
}

bool FileRecordStore::Save(const std::string& text) {
    // Written beside the old record, then moved over it: a record cut short
    // by a failure would forget values we wrote.
    const std::string temp = path_ + ".new";
    {
        // CREATE_ALWAYS truncates any temporary file left behind by an earlier save, and share
        // mode 0 keeps other openers out while it is written.
        win::UniqueFile f(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (!f) return false;
        DWORD written = 0;
        // Flushed before the move, so the new record is on disk and not only in the cache.
        if (!WriteFile(f.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size() || !FlushFileBuffers(f.Get()))
            return false;
    }
    // Replaces the old record in a single move; MOVEFILE_WRITE_THROUGH makes the call return only
    // after the move is flushed.
    return MoveFileExA(temp.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool FileRecordStore::Delete() {
    // A record that is already absent counts as deleted.
    return DeleteFileA(path_.c_str()) != FALSE || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace qex::policy
