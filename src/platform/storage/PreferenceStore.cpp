/*
 * Keeps typed values in one SQLite table, reached through four prepared statements that last as
 * long as the connection. Opening tries the file first; when that fails, or the file fails later,
 * the store copies what it can still read into an in-memory database and uses that instead. The
 * get, set and delete calls take mutex_, and the private helpers count on it being held already. A
 * null db_ means that no store could be opened: reads then give defaults and writes do nothing.
 */
#include "platform/storage/PreferenceStore.h"

#include "platform/core/Log.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace engine {

// One value on its way into Write, where `kind` decides which of the other members is used. `text`
// is only a view, so its characters must outlive the call.
struct PreferenceStore::Value {
    Kind kind;
    std::string_view text;
    int integer = 0;
    float real = 0.0f;
};

namespace {

// The getters read these columns by position: 0 is the kind, 1 the value.
constexpr const char* kSelect = "SELECT kind, value FROM preferences WHERE key = ?1";
// Inserts or replaces in one statement. `excluded` is the row that could not be inserted, so an
// existing key gets its new kind and value together.
constexpr const char* kUpsert =
    "INSERT INTO preferences(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM preferences WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM preferences";
// `value` has no declared type, so SQLite stores each value exactly as bound
// (no affinity turns a float that happens to be whole into an integer).
constexpr const char* kCreate = "CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";

// A view's data() may be null when it is empty, and SQLite binds a null pointer as NULL.
const char* DataOf(std::string_view s) { return s.data() != nullptr ? s.data() : ""; }

// SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so the text must stay alive
// while the statement runs. The length is passed along because a view need not end in a zero byte.
void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    sqlite3_bind_text64(s, index, DataOf(text), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Resets a statement when leaving a scope, so no read transaction stays open
// (an open one would keep the WAL from being checkpointed).
struct ResetOnExit {
    sqlite3_stmt* statement;
    ~ResetOnExit() {
        sqlite3_reset(statement);
        // A reset alone keeps the bindings, which may point at the caller's text.
        sqlite3_clear_bindings(statement);
    }
};

// Failures of the file itself, after which it is not touched again. Others
// (a value too large, out of memory) concern one call only.
bool IsFileFailure(int rc) {
    // Extended codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_PROTOCOL:
    case SQLITE_AUTH: return true;
    default: return false;
    }
}

// Runs a statement that returns at most one row of text; true on success.
bool Execute(sqlite3* db, const char* sql, int& rc, std::string* firstColumn = nullptr) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) return false;
    rc = sqlite3_step(s);
    // With no row, firstColumn keeps what it had; OpenFile relies on this to see that the table is
    // missing.
    if (rc == SQLITE_ROW && firstColumn != nullptr) {
        const unsigned char* text = sqlite3_column_text(s, 0);
        *firstColumn = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    // A row and an empty result both count as success, so callers get one code for it. A failure
    // keeps the code of the step.
    if (ok) rc = SQLITE_OK;
    sqlite3_finalize(s);
    return ok;
}

// Shared by the three static functions. `mutex` guards both other members and is taken before the
// store's own mutex_, as SetDefaultPath does; taking them the other way round could deadlock.
struct DefaultStoreState {
    std::mutex mutex;
    std::string overridePath;
    std::unique_ptr<PreferenceStore> store;
};
// Built on the first call, so it works whatever the order in which static objects are initialized.
DefaultStoreState& DefaultState() {
    static DefaultStoreState state;
    return state;
}

// Gives an empty string when no place is found, which OpenFile reports as its reason. Variables
// set to nothing count as unset. With XDG_DATA_HOME=/data the result is
// /data/torva/preferences.db.
std::string ResolveDefaultPath(const std::string& overridePath) {
    if (!overridePath.empty()) return overridePath;
    if (const char* p = std::getenv("TORVA_PREFERENCES"); p != nullptr && *p != '\0') return p;
    // Relative XDG paths are invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/torva/preferences.db";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        // Without HOME, the home folder comes from the user's entry in the password database.
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr) home = pw->pw_dir;
    }
    if (home == nullptr || *home == '\0') return {};
    return std::string(home) + "/.local/share/torva/preferences.db";
}

} // namespace

PreferenceStore::PreferenceStore(std::string path, int busyTimeoutMs) : busyTimeoutMs_(busyTimeoutMs) {
    Open(std::move(path));
}

PreferenceStore::~PreferenceStore() { Close(); }

PreferenceStore& PreferenceStore::Default() {
    DefaultStoreState& s = DefaultState();
    std::lock_guard lock(s.mutex);
    if (!s.store) s.store = std::make_unique<PreferenceStore>(ResolveDefaultPath(s.overridePath));
    return *s.store;
}

void PreferenceStore::SetDefaultPath(std::string path) {
    DefaultStoreState& s = DefaultState();
    std::lock_guard lock(s.mutex);
    s.overridePath = std::move(path);
    // Reopens the same object, because callers may hold the reference that Default returned.
    // Holding its lock keeps other threads from using the store between Close and Open.
    if (s.store) {
        std::lock_guard storeLock(s.store->mutex_);
        s.store->Close();
        s.store->Open(ResolveDefaultPath(s.overridePath));
    }
}

std::string PreferenceStore::DefaultPath() {
    DefaultStoreState& s = DefaultState();
    std::lock_guard lock(s.mutex);
    return ResolveDefaultPath(s.overridePath);
}

bool PreferenceStore::IsPersistent() const {
    std::lock_guard lock(mutex_);
    return !inMemory_;
}

// Expects no open connection: the constructor starts without one, and SetDefaultPath calls Close
// first.
void PreferenceStore::Open(std::string path) {
    path_ = std::move(path);
    // A store that had moved to memory gets a new chance at a file when it is reopened.
    inMemory_ = false;
    if (path_ == ":memory:") {
        OpenInMemory();
        return;
    }
    std::string reason;
    if (!OpenFile(reason)) FallBackToMemory(reason);
}

// Returns false with `reason` set when the file cannot be used. db_ may then still be open on
// purpose: FallBackToMemory copies the values out of it before closing it.
bool PreferenceStore::OpenFile(std::string& reason) {
    if (path_.empty()) {
        reason = "no place for the preferences file (HOME is not set)";
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    // A bare file name has no parent folder, and there is nothing to create.
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            reason = "cannot create the folder '" + folder.string() + "': " + ec.message();
            return false;
        }
    }
    // NOMUTEX leaves out SQLite's own lock on the connection, since mutex_ already admits one
    // thread at a time.
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // A failed open normally still yields a handle, which holds the message and has to be
        // closed. It is null only when SQLite could not allocate one.
        reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Set before the first statement, so that one also waits for a lock instead of failing at
    // once.
    sqlite3_busy_timeout(db_, busyTimeoutMs_);

    // Becomes true after the first successful read; until then `fail` closes the connection
    // instead of leaving it for copying.
    bool readable = false;
    auto fail = [&](int code) {
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) {
            reason = "the database is locked by another process (waited " + std::to_string(busyTimeoutMs_) + " ms)";
        } else {
            reason = sqlite3_errmsg(db_);
        }
        // A file that could not even be read (not a database, or locked against
        // readers) is closed at once: nothing can be copied from it and nothing
        // else may touch it.
        if (!readable || (code & 0xff) == SQLITE_CORRUPT) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
        return false;
    };

    // Read first: this is where a file that is not a database shows, before any write is tried.
    std::string found;
    if (!Execute(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'preferences'", rc, &found)) {
        return fail(rc);
    }
    readable = true;
    // SQLite may open a write-protected file read-only without reporting an error, so this has to
    // be asked. The connection stays open and its values can be copied.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        reason = "the file is read-only";
        return false;
    }
    std::string mode;
    if (!Execute(db_, "PRAGMA journal_mode = WAL", rc, &mode)) return fail(rc);
    // NORMAL is enough in WAL mode: a commit survives the process being killed.
    if (!Execute(db_, "PRAGMA synchronous = NORMAL", rc)) return fail(rc);
    // `found` holds the table's name if it exists and is empty in a new file.
    if (found.empty() && !Execute(db_, kCreate, rc)) return fail(rc);
    return Prepare(reason);
}

// Preparing also checks the table's shape: a missing column, or a key without a unique constraint
// for the upsert, fails here and not at the first get or set. After a failure some statements may
// be ready already, and the callers finalize them.
bool PreferenceStore::Prepare(std::string& reason) {
    const std::pair<sqlite3_stmt**, const char*> all[] = {{&statements_.select, kSelect},
                                                           {&statements_.upsert, kUpsert},
                                                           {&statements_.remove, kDelete},
                                                           {&statements_.removeAll, kDeleteAll}};
    for (const auto& [statement, sql] : all) {
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        if (rc != SQLITE_OK) {
            reason = std::string("the preferences table is not as expected: ") + sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

// Starts an empty store. If that fails too, db_ stays null, which the loops in Find, Write and the
// deletes test before touching a statement.
void PreferenceStore::OpenInMemory() {
    inMemory_ = true;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        Log::Error("preferences '" + path_ + "': cannot open an in-memory store either; values will not be kept");
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    int rc = SQLITE_OK;
    std::string reason;
    if (!Execute(db_, kCreate, rc) || !Prepare(reason)) {
        Log::Error("preferences '" + path_ + "': cannot set up the in-memory store; values will not be kept");
        Close();
    }
}

// Moves the store off the file for good, until it is reopened. The order matters: the statements
// belong to the old connection, and sqlite3_close refuses to close one that still has any.
void PreferenceStore::FallBackToMemory(const std::string& reason) {
    Log::Error("preferences '" + path_ + "': " + reason + "; keeping preferences in memory for this session");
    FinalizeStatements();
    // Taken out of db_ because CopyIntoMemory puts the new connection there.
    sqlite3* file = db_;
    db_ = nullptr;
    inMemory_ = true;
    const bool copied = file != nullptr && CopyIntoMemory(file);
    // Closing null does nothing, which covers a file that OpenFile has already closed.
    sqlite3_close(file);
    if (!copied) OpenInMemory();
}

bool PreferenceStore::CopyIntoMemory(sqlite3* file) {
    // Start from what the file still holds, when it can be read, so the session
    // keeps the values it already had. A backup only reads its source.
    sqlite3* memory = nullptr;
    if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(memory);
        return false;
    }
    bool copied = false;
    if (sqlite3_backup* backup = sqlite3_backup_init(memory, "main", file, "main"); backup != nullptr) {
        // -1 copies all pages in one step; any result but SQLITE_DONE means the copy is not
        // complete.
        copied = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        sqlite3_backup_finish(backup);
    }
    // Prepare works on db_, so the new connection goes in first and is taken out again below if
    // the copy is of no use.
    db_ = memory;
    std::string unused;
    if (copied && Prepare(unused)) return true;
    // Unreadable, or the table was never created there: start empty.
    FinalizeStatements();
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
}

// Finalizing null does nothing, so this also suits a Prepare that stopped halfway. Clearing the
// pointers afterwards keeps a second call from finalizing them again.
void PreferenceStore::FinalizeStatements() {
    for (sqlite3_stmt* s : {statements_.select, statements_.upsert, statements_.remove, statements_.removeAll}) {
        sqlite3_finalize(s);
    }
    statements_ = {};
}

void PreferenceStore::Close() {
    FinalizeStatements();
    sqlite3_close(db_);
    db_ = nullptr;
}

bool PreferenceStore::HandleFailure(int rc, std::string_view what) {
    // Once in memory, even these codes are only logged, so the store moves at most once per
    // opening.
    if (IsFileFailure(rc) && !inMemory_) {
        std::string reason;
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            reason = "the database is locked by another process (waited " + std::to_string(busyTimeoutMs_) + " ms)";
        } else {
            // Copied now, because the message belongs to the connection that FallBackToMemory
            // closes.
            reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        }
        FallBackToMemory(reason);
        // Null when the in-memory store could not be set up either; a retry would have nothing to
        // run on.
        return db_ != nullptr;
    }
    Log::Error("preferences '" + path_ + "': cannot " + std::string(what) + ": " + sqlite3_errstr(rc));
    return false;
}

bool PreferenceStore::Find(std::string_view key) {
    for (int attempt = 0; attempt < 2 && db_ != nullptr; ++attempt) {
        // Fetched anew in each attempt: after a move to memory the first statement is gone and the
        // second attempt needs the new one.
        sqlite3_stmt* s = statements_.select;
        // SQLite rejects a bind on a statement that is still standing on a row.
        sqlite3_reset(s);
        BindText(s, 1, key);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return true;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc == SQLITE_DONE || !HandleFailure(rc, "read")) return false;
    }
    return false;
}

bool PreferenceStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (!Find(key)) return false;
    // Only the row's presence matters here, so the read is ended without looking at its columns.
    sqlite3_reset(statements_.select);
    return true;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) {
    std::lock_guard lock(mutex_);
    if (!Find(key)) return std::string(defaultValue);
    sqlite3_stmt* s = statements_.select;
    ResetOnExit reset{s};
    // The storage type is checked as well as the kind, because sqlite3_column_text would otherwise
    // turn a number into text.
    if (sqlite3_column_int(s, 0) != static_cast<int>(Kind::String) || sqlite3_column_type(s, 1) != SQLITE_TEXT) {
        return std::string(defaultValue);
    }
    // The text is fetched before its size, so that the size is that of the UTF-8 form. The pointer
    // dies with the reset, which runs only after the returned string has been built.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    const int bytes = sqlite3_column_bytes(s, 1);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) {
    std::lock_guard lock(mutex_);
    if (!Find(key)) return defaultValue;
    sqlite3_stmt* s = statements_.select;
    ResetOnExit reset{s};
    if (sqlite3_column_int(s, 0) != static_cast<int>(Kind::Int) || sqlite3_column_type(s, 1) != SQLITE_INTEGER) {
        return defaultValue;
    }
    const sqlite3_int64 v = sqlite3_column_int64(s, 1);
    // The column can hold 64 bits: a stored 3000000000 gives the default, not a wrapped negative
    // number.
    return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) {
    std::lock_guard lock(mutex_);
    if (!Find(key)) return defaultValue;
    sqlite3_stmt* s = statements_.select;
    ResetOnExit reset{s};
    if (sqlite3_column_int(s, 0) != static_cast<int>(Kind::Float)) return defaultValue;
    // The storage type decides here because a Float row has two valid forms, a number or NULL.
    switch (sqlite3_column_type(s, 1)) {
    case SQLITE_FLOAT: return static_cast<float>(sqlite3_column_double(s, 1)); // exact: it was a float
    case SQLITE_NULL: return std::numeric_limits<float>::quiet_NaN();        // SQLite keeps NaN as NULL
    default: return defaultValue;
    }
}

void PreferenceStore::Write(std::string_view key, const Value& value) {
    for (int attempt = 0; attempt < 2 && db_ != nullptr; ++attempt) {
        sqlite3_stmt* s = statements_.upsert;
        ResetOnExit reset{s};
        BindText(s, 1, key);
        // These numbers are stored in the file, so renumbering Kind would make existing rows read
        // as another type.
        sqlite3_bind_int(s, 2, static_cast<int>(value.kind));
        switch (value.kind) {
        case Kind::String: BindText(s, 3, value.text); break;
        case Kind::Int: sqlite3_bind_int(s, 3, value.integer); break;
        // Every float has an exact double, so GetFloat can narrow it back without loss.
        case Kind::Float: sqlite3_bind_double(s, 3, static_cast<double>(value.real)); break;
        }
        const int rc = sqlite3_step(s);
        // The upsert yields no rows, so DONE is its success, and the change is committed by then.
        if (rc == SQLITE_DONE) return;
        sqlite3_reset(s);
        if (!HandleFailure(rc, "store '" + std::string(key.substr(0, 80)) + "'")) return;
    }
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    Write(key, {Kind::String, value});
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mutex_);
    // The empty braces fill `text`, so that `value` lands in `integer`; the order is that of
    // Value's members.
    Write(key, {Kind::Int, {}, value});
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    Write(key, {Kind::Float, {}, 0, value});
}

void PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < 2 && db_ != nullptr; ++attempt) {
        sqlite3_stmt* s = statements_.remove;
        ResetOnExit reset{s};
        BindText(s, 1, key);
        const int rc = sqlite3_step(s);
        // Deleting a key that is not there ends in DONE too and counts as success.
        if (rc == SQLITE_DONE) return;
        sqlite3_reset(s);
        if (!HandleFailure(rc, "delete '" + std::string(key.substr(0, 80)) + "'")) return;
    }
}

// Removes the rows but keeps the table, which the prepared statements need.
void PreferenceStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < 2 && db_ != nullptr; ++attempt) {
        sqlite3_stmt* s = statements_.removeAll;
        ResetOnExit reset{s};
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return;
        sqlite3_reset(s);
        if (!HandleFailure(rc, "delete all keys")) return;
    }
}

} // namespace engine
