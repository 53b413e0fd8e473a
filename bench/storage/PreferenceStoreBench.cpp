// Preference store set and get against the same statement on a raw SQLite
// connection with the same settings (WAL, synchronous NORMAL), in the same run.
// Each benchmark times both per iteration and reports microseconds per call and
// the ratio to the raw peer ("ratio" near 1: the store adds little).
#include "platform/storage/PreferenceStore.h"

#include "TimePair.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The process id in the name keeps two runs at the same time from opening each other's databases.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / ("torva-bench-" + std::to_string(getpid()) + "-" + name)).string();
}

// WAL mode keeps "-wal" and "-shm" files beside the database; the empty suffix is the database
// itself. A file that is already gone just makes remove fail, which is ignored.
void RemoveDatabase(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

// The peer: a plain connection with a prepared upsert and select.
class RawSqlite {
public:
    explicit RawSqlite(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        // The table has to exist before the statements below are prepared, because SQLite resolves
        // table and column names while preparing.
        sqlite3_exec(db_,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE IF NOT EXISTS preferences(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
                     nullptr, nullptr, nullptr);
        // The first write of a key inserts a row; later ones take the conflict branch and
        // overwrite that row, so a benchmark repeating one key keeps the table at a single row.
        sqlite3_prepare_v2(db_,
                           "INSERT INTO preferences(key, kind, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                           -1, &insert_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT kind, value FROM preferences WHERE key = ?1", -1, &select_, nullptr);
    }
    // Statements go before the connection: sqlite3_close refuses to close while any prepared
    // statement is left.
    ~RawSqlite() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }
    void SetInt(const std::string& key, int v) {
        // SQLITE_STATIC makes SQLite use the caller's bytes without copying them. They must stay
        // unchanged until the step is done, which holds because the step runs inside this call.
        sqlite3_bind_text(insert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        // Integers are written with kind 2, strings with kind 1 in SetString.
        sqlite3_bind_int(insert_, 2, 2);
        sqlite3_bind_int(insert_, 3, v);
        sqlite3_step(insert_);
        // A stepped statement must be reset before it can be bound again for the next call.
        sqlite3_reset(insert_);
    }
    void SetString(const std::string& key, const std::string& v) {
        sqlite3_bind_text(insert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert_, 2, 1);
        sqlite3_bind_text(insert_, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        sqlite3_step(insert_);
        sqlite3_reset(insert_);
    }
    int GetInt(const std::string& key) {
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int v = 0;
        // Columns count from 0, unlike the bound parameters, so 1 is "value" and 0 is "kind". A
        // key without a row leaves v at 0.
        if (sqlite3_step(select_) == SQLITE_ROW) v = sqlite3_column_int(select_, 1);
        // After a row is returned the select is still open; the reset ends its read as well as
        // readying it for the next key.
        sqlite3_reset(select_);
        return v;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

using storagebench::TimePair;

void BM_SetInt(benchmark::State& state) {
    const std::string oursPath = TempPath("ours.db"), peerPath = TempPath("peer.db");
    {
        // The inner scope closes both connections before their files are removed.
        engine::PreferenceStore store(oursPath);
        RawSqlite raw(peerPath);
        int i = 0;
        const std::string key = "SelectedTORVAVehicle";
        // TimePair calls ours first, so the peer writes the number just incremented: both write 1,
        // then 2, and so on. No write repeats the value already stored.
        TimePair(state, [&] { store.SetInt(key, ++i); }, [&] { raw.SetInt(key, i); });
    }
    RemoveDatabase(oursPath);
    RemoveDatabase(peerPath);
}
BENCHMARK(BM_SetInt)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetString(benchmark::State& state) {
    const std::string oursPath = TempPath("ours.db"), peerPath = TempPath("peer.db");
    {
        engine::PreferenceStore store(oursPath);
        RawSqlite raw(peerPath);
        const std::string key = "Sedan";
        std::string value(static_cast<std::size_t>(state.range(0)), 'x'); // a loadout is about 1 KB of JSON
        // Changing the first byte makes each value differ from the one before. The peer then
        // writes that same string.
        TimePair(state, [&] { value[0]++; store.SetString(key, value); }, [&] { raw.SetString(key, value); });
    }
    RemoveDatabase(oursPath);
    RemoveDatabase(peerPath);
}
// Each Arg is a value length in bytes, read through state.range(0): 1,024 and 262,144.
BENCHMARK(BM_SetString)->Arg(1024)->Arg(256 * 1024)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
    const std::string oursPath = TempPath("ours.db"), peerPath = TempPath("peer.db");
    {
        engine::PreferenceStore store(oursPath);
        RawSqlite raw(peerPath);
        const std::string key = "SelectedTORVAVehicle";
        // Both databases get the key first, so the timed reads find a row instead of measuring a
        // miss.
        store.SetInt(key, 3);
        raw.SetInt(key, 3);
        int sum = 0;
        TimePair(state, [&] { sum += store.GetInt(key); }, [&] { sum += raw.GetInt(key); });
        benchmark::DoNotOptimize(sum);
    }
    RemoveDatabase(oursPath);
    RemoveDatabase(peerPath);
}
BENCHMARK(BM_GetInt)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GetString(benchmark::State& state) {
    const std::string oursPath = TempPath("ours.db");
    {
        engine::PreferenceStore store(oursPath);
        store.SetString("Sedan", std::string(1024, 'x'));
        // There is no peer here, so the benchmark's own timer measures the loop and no ratio is
        // reported.
        for (auto _ : state) benchmark::DoNotOptimize(store.GetString("Sedan"));
    }
    RemoveDatabase(oursPath);
}
BENCHMARK(BM_GetString)->Unit(benchmark::kMicrosecond);

} // namespace
