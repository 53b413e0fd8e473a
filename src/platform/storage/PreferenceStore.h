#pragma once
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Persistent key-value store of strings, 32-bit integers and 32-bit floats, one
// SQLite file per store: creator layouts, customization loadouts, stored damage,
// the last selected vehicle. Every write is its own transaction, so a process
// killed mid-write leaves the old value or the new one, never a mix.
//
// A value is read back only with the type it was written with: a key set with
// SetInt reads as the default through GetFloat or GetString (HasKey is true).
// Floats read back bit for bit (NaN as a quiet NaN).
//
// When the file cannot be used (not a database, locked by another process past
// the busy timeout, folder not writable, disk full) one error line names the
// file and the reason, and the store keeps working in memory for the rest of the
// session, starting from what could still be read. The file is never written
// after that, so a failure cannot damage it. Safe from any thread.
class PreferenceStore {
public:
    static constexpr int defaultBusyTimeout = 3000; // ms to wait for another process's write

    // Opens or creates the store at `path`, creating missing folders.
    // ":memory:" gives a store that lives only as long as the object.
    explicit PreferenceStore(std::string path, int busyTimeoutMs = defaultBusyTimeout);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The process-wide store, opened on first use at DefaultPath(). The reference
    // stays valid for the life of the process, across SetDefaultPath.
    static PreferenceStore& Default();
    // Where Default() lives from now on (the programs' --preferences flag, tests);
    // reopens it there when it is already open. Empty: back to the usual place.
    static void SetDefaultPath(std::string path);
    // The path set above, else $TORVA_PREFERENCES, else
    // $XDG_DATA_HOME/torva/preferences.db, else ~/.local/share/torva/preferences.db.
    static std::string DefaultPath();

    bool HasKey(std::string_view key);
    std::string GetString(std::string_view key, std::string_view defaultValue = {});
    int GetInt(std::string_view key, int defaultValue = 0);
    float GetFloat(std::string_view key, float defaultValue = 0.0f);
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    const std::string& Path() const { return path_; }
    // False once the store works in memory (after a failure, or for ":memory:").
    bool IsPersistent() const;

private:
    enum class Kind { String = 1, Int = 2, Float = 3 };
    struct Value;
    struct Statements {
        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* upsert = nullptr;
        sqlite3_stmt* remove = nullptr;
        sqlite3_stmt* removeAll = nullptr;
    };

    void Open(std::string path);
    void Close();
    bool OpenFile(std::string& reason);
    bool Prepare(std::string& reason);
    void OpenInMemory();
    // Logs the one error line and moves to memory, keeping what `db_` still holds.
    void FallBackToMemory(const std::string& reason);
    bool CopyIntoMemory(sqlite3* file);
    void FinalizeStatements();
    // Handles a failed statement: file-level failures move the store to memory and
    // return true (retry there); anything else is logged and returns false.
    bool HandleFailure(int rc, std::string_view what);
    void Write(std::string_view key, const Value& value);
    // Steps the select for `key`: true when the row is there, and the select is
    // left on it (the caller resets it). A failure counts as absent.
    bool Find(std::string_view key);

    mutable std::mutex mutex_;
    std::string path_;
    int busyTimeoutMs_;
    sqlite3* db_ = nullptr;
    Statements statements_;
    bool inMemory_ = false;
};

} // namespace engine
