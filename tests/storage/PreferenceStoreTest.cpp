/*
 * Checks a key-value store kept in a SQLite file, mostly by writing through one store object,
 * process or raw connection and reading through another. The fixture gives each test its own
 * temporary directory and a cleared log tail. The failure tests make the file unusable by a lock,
 * foreign content, an immutable flag or a blocked folder, and expect a single logged error, after
 * which the session carries on in memory. The last tests deal with process-wide state, the
 * environment and the default path, which has to be put back or moved away when they end.
 */
#include "platform/storage/PreferenceStore.h"

#include "platform/core/Log.h"
#include "../support/FloatBits.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::PreferenceStore;

using testsupport::Bits;

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // it made.
        char pattern[] = "/tmp/torva-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        Log::SetEcho(false);
        Log::ClearTail();
    }
    void TearDown() override {
        Log::SetEcho(true);
        // With an error_code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(PreferenceStoreTest, ValuesOfEachTypeRoundTripAndPersist) {
    const std::string path = PathOf("prefs.db");
    const std::string longText(1 << 20, 'x');
    // Spliced into SQL text, this key would close the literal and delete every row. The other
    // entries would then be missing from the check.
    const std::string sqlKey = "x'); DELETE FROM preferences; --";
    // The nul entry passes its lengths explicitly, 3 + 1 + 3 = 7 and 3 + 1 + 5 = 9, since a string
    // built from a plain literal would stop at the first zero byte.
    const struct {
        std::string key;
        std::string value;
    } strings[] = {
        {"empty", ""},
        {"", "empty key"},
        {"unicode \xE6\x97\xA5\xE6\x9C\xAC", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x9A\x97 \xE2\x82\xAC"},
        {"quotes 'single' \"double\"", "it's \"quoted\"; -- not SQL"},
        {sqlKey, "Robert'); DROP TABLE preferences;--"},
        {"%_*? wildcards", "%"},
        {std::string(10000, 'k'), longText},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
        {"newlines", "a\nb\r\n\tc"},
    };
    const struct {
        const char* key;
        int value;
    } ints[] = {{"zero", 0}, {"min", INT_MIN}, {"max", INT_MAX}, {"minus one", -1}};
    const struct {
        const char* key;
        float value;
    } floats[] = {
        {"tenth", 0.1f},
        {"negative zero", -0.0f},
        {"smallest", std::numeric_limits<float>::denorm_min()},
        {"largest", FLT_MAX},
        {"plus infinity", std::numeric_limits<float>::infinity()},
        {"minus infinity", -std::numeric_limits<float>::infinity()},
        {"awkward", 7.038531e-26f},
        {"whole", 3.0f},
    };

    // Runs twice, on the store that wrote the values and on one that opened the file afterwards,
    // so a value held only in memory fails the second time.
    auto check = [&](PreferenceStore& store) {
        for (const auto& c : strings) {
            // Cut to 40 characters, or the key of 10000 would flood a failure message.
            SCOPED_TRACE("string " + c.key.substr(0, 40));
            EXPECT_TRUE(store.HasKey(c.key));
            EXPECT_EQ(store.GetString(c.key, "default"), c.value);
        }
        for (const auto& c : ints) {
            SCOPED_TRACE(std::string("int ") + c.key);
            // The default 12345 is none of the stored values, so a lookup that misses cannot pass
            // by luck.
            EXPECT_EQ(store.GetInt(c.key, 12345), c.value);
        }
        for (const auto& c : floats) {
            SCOPED_TRACE(std::string("float ") + c.key);
            // Compared as bits because -0.0f == 0.0f is true, which would hide a lost sign.
            EXPECT_EQ(Bits(store.GetFloat(c.key, 12345.0f)), Bits(c.value));
        }
        // Kept out of the table: only being NaN is required here, not the same payload. The
        // default 1.0f makes a missing key fail.
        EXPECT_TRUE(std::isnan(store.GetFloat("nan", 1.0f)));
    };
    {
        PreferenceStore store(path);
        EXPECT_TRUE(store.IsPersistent());
        for (const auto& c : strings) store.SetString(c.key, c.value);
        for (const auto& c : ints) store.SetInt(c.key, c.value);
        for (const auto& c : floats) store.SetFloat(c.key, c.value);
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        check(store);
    }
    PreferenceStore reopened(path);
    check(reopened);
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(PreferenceStoreTest, AValueReadsBackOnlyWithItsOwnType) {
    PreferenceStore store(PathOf("prefs.db"));
    store.SetInt("level", 5);
    EXPECT_TRUE(store.HasKey("level"));
    EXPECT_EQ(store.GetInt("level", -1), 5);
    // A read with another type gives the caller's default. The 5 is not converted to 5.0f, nor to
    // "5" below, although HasKey sees the key whatever its type.
    EXPECT_EQ(store.GetFloat("level", 1.5f), 1.5f);
    EXPECT_EQ(store.GetString("level", "none"), "none");

    store.SetString("level", "7"); // a new type replaces the old one
    // The text "7" is not parsed as a number, so the default -1 comes back.
    EXPECT_EQ(store.GetInt("level", -1), -1);
    EXPECT_EQ(store.GetString("level"), "7");

    store.SetFloat("level", 2.0f);
    EXPECT_EQ(store.GetInt("level", -1), -1);
    EXPECT_EQ(store.GetFloat("level"), 2.0f);

    EXPECT_FALSE(store.HasKey("absent"));
    EXPECT_EQ(store.GetString("absent", "fallback"), "fallback");
    EXPECT_EQ(store.GetInt("absent", 9), 9);
    EXPECT_EQ(store.GetFloat("absent", 0.5f), 0.5f);
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAll) {
    const std::string path = PathOf("prefs.db");
    {
        PreferenceStore store(path);
        store.SetInt("a", 1);
        store.SetString("b", "two");
        store.SetFloat("c", 3.0f);
        store.DeleteKey("b");
        // Deleting an absent key does nothing and is no error, as the zero count at the end
        // confirms.
        store.DeleteKey("never there");
        EXPECT_TRUE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_EQ(store.GetString("b", "gone"), "gone");
    }
    {
        PreferenceStore store(path);
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_EQ(store.GetFloat("c"), 3.0f);
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("c"));
        // Written after DeleteAll, to show that the store stays usable and that only the earlier
        // keys are gone on the next open.
        store.SetInt("after", 4);
    }
    PreferenceStore store(path);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("after"), 4);
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(PreferenceStoreTest, AValueWrittenByOneProcessIsReadByTheNext) {
    const std::string path = PathOf("prefs.db");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceStore store(path);
        store.SetString("SelectedTORVAVehicle name", "Sedan");
        store.SetInt("SelectedTORVAVehicle", 3);
        store.SetFloat("volume", 0.7f);
        // _exit skips destructors, so the values must have reached the file during the Set calls.
        // The exit code carries the result, because an expectation that failed in the child would
        // not be counted in the parent.
        _exit(store.IsPersistent() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    PreferenceStore store(path);
    EXPECT_EQ(store.GetString("SelectedTORVAVehicle name"), "Sedan");
    EXPECT_EQ(store.GetInt("SelectedTORVAVehicle"), 3);
    EXPECT_EQ(store.GetFloat("volume"), 0.7f);
}

// "<n>|" + 200 KB of one letter + "|<n>": a torn write would show as a
// mismatch between the parts.
std::string NumberedValue(int n) {
    // For example, 27 gives 'a' + 27 % 26 = 'b', so the value is "27|", 204800 times b, "|27".
    // Consecutive numbers use different letters, so a mix of two writes cannot match.
    const std::string tag = std::to_string(n);
    return tag + "|" + std::string(200 * 1024, static_cast<char>('a' + n % 26)) + "|" + tag;
}

// Takes the number before the first bar, rebuilds the whole value from it and compares. With fewer
// than two bars it returns early and leaves n as the caller set it.
bool IsCompleteNumberedValue(const std::string& v, int& n) {
    const auto first = v.find('|');
    const auto last = v.rfind('|');
    if (first == std::string::npos || last == first) return false;
    n = std::atoi(v.substr(0, first).c_str());
    return v == NumberedValue(n);
}

TEST_F(PreferenceStoreTest, AProcessKilledMidWriteLeavesACompleteValue) {
    const std::string path = PathOf("prefs.db");
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The child sends one byte once value 0 is stored. Without that signal the kill could come
        // before the database exists, and there would be no value to check.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            PreferenceStore store(path);
            store.SetString("blob", NumberedValue(0));
            const char go = 'g';
            if (write(ready[1], &go, 1) != 1) _exit(2);
            // Never returns; the child rewrites the same key until it is killed.
            for (int n = 1;; ++n) store.SetString("blob", NumberedValue(n));
        }
        // With the parent's copy of the write end closed, read returns 0 if the child dies early,
        // instead of blocking for ever.
        close(ready[1]);
        char go = 0;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        // The delays are 10, 23, 36, 49 and 62 ms, so the rounds stop the writer at different
        // moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + 13 * round));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Confirms that the signal ended the child, not its own _exit(2).
        ASSERT_TRUE(WIFSIGNALED(status));

        // Opens the file just as the killed writer left it. The next round's child goes on with
        // the same file, so the effects of all five kills add up before the integrity check.
        PreferenceStore store(path);
        int n = -1;
        EXPECT_TRUE(IsCompleteNumberedValue(store.GetString("blob"), n));
        // The starting -1 would remain if the blob were missing or had no two bars.
        EXPECT_GE(n, 0);
        EXPECT_EQ(Log::ErrorCount(), 0u);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // Asks SQLite itself, past the store. integrity_check answers with the single row "ok" when it
    // finds nothing wrong.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(PreferenceStoreTest, AFileThatIsNotADatabaseIsLeftUntouched) {
    const fs::path path = dir_ / "prefs.db";
    std::string garbage;
    for (int i = 0; i < 200; ++i) garbage += "this is not a database, it is a text file #" + std::to_string(i) + "\n";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the store opens it.
    std::ofstream(path, std::ios::binary) << garbage;

    {
        PreferenceStore store(path.string());
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains(path.string()));
        EXPECT_TRUE(Log::TailContains("not a database"));
        EXPECT_FALSE(store.IsPersistent());

        EXPECT_EQ(store.GetInt("level", 4), 4);
        store.SetInt("level", 9);
        store.SetString("name", "session only");
        EXPECT_EQ(store.GetInt("level", 4), 9);
        EXPECT_EQ(store.GetString("name"), "session only");
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("level"));
        // Still one: the error from opening is not repeated by the reads and writes that follow in
        // memory.
        EXPECT_EQ(Log::ErrorCount(), 1u);
    }
    EXPECT_EQ(ReadBytes(path), garbage);
    // SQLite keeps its write-ahead log in a "-wal" file beside the database; none may be left next
    // to a file that is not the store's own.
    EXPECT_FALSE(fs::exists(path.string() + "-wal"));
}

// Another connection holds a write transaction for longer than the store waits.
TEST_F(PreferenceStoreTest, ADatabaseLockedByAnotherProcessLosesNothing) {
    const std::string path = PathOf("prefs.db");
    {
        PreferenceStore store(path);
        store.SetString("layout", "saved earlier");
        store.SetInt("count", 2);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Leaves the transaction open, so the lock is held until the COMMIT below. The raw row has to
    // fit the table's columns, since GetInt reads it back as 5 at the end.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO preferences VALUES('other', 2, 5);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    {
        PreferenceStore store(path, 100);
        // Reads still see the committed file.
        EXPECT_EQ(store.GetString("layout"), "saved earlier");
        EXPECT_EQ(Log::ErrorCount(), 0u);

        // This write is the first to meet the lock. It logs the one error and turns the store to
        // memory, where the new value is kept.
        store.SetInt("count", 3);
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains(path));
        EXPECT_TRUE(Log::TailContains("locked"));
        EXPECT_FALSE(store.IsPersistent());
        // The session keeps what it had and what it wrote.
        EXPECT_EQ(store.GetInt("count"), 3);
        // Values from the file remain readable after the switch, not just those written since.
        EXPECT_EQ(store.GetString("layout"), "saved earlier");
        store.SetString("layout", "changed");
        EXPECT_EQ(store.GetString("layout"), "changed");
        EXPECT_EQ(Log::ErrorCount(), 1u);
    }
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    PreferenceStore store(path);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.GetString("layout"), "saved earlier");
    // 2 and not 3: what was written in memory is not carried to the file later. The store was also
    // destroyed while the lock was still held.
    EXPECT_EQ(store.GetInt("count"), 2);
    EXPECT_EQ(store.GetInt("other"), 5);
}

// A database that another program holds locked before the store could set it up.
TEST_F(PreferenceStoreTest, ADatabaseLockedBeforeSetUpFallsBackToMemory) {
    const std::string path = PathOf("prefs.db");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // The new table is committed before BEGIN, so the file is a valid database without the store's
    // table. In SQLite's default journal mode an exclusive lock shuts out readers too, so the
    // store fails while opening and not at its first write.
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE unrelated(x); BEGIN EXCLUSIVE; INSERT INTO unrelated VALUES(1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        PreferenceStore store(path, 100);
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains("locked"));
        EXPECT_FALSE(store.IsPersistent());
        store.SetFloat("volume", 0.25f);
        EXPECT_EQ(store.GetFloat("volume"), 0.25f);
    }
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    PreferenceStore store(path);
    EXPECT_TRUE(store.IsPersistent());
    // The value lived only in the memory of the earlier store and went away with it.
    EXPECT_FALSE(store.HasKey("volume"));
}

// Sets or clears the file's immutable flag, which even root cannot write
// through; false where the file system or the container does not allow it.
bool SetImmutable(const std::string& path, bool on) {
    // Read-only is enough for the ioctl calls, and an immutable file could not be opened for
    // writing when the flag has to be cleared again.
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Changes just this bit of the flags read above, so the file's other attributes survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

TEST_F(PreferenceStoreTest, AFileThatCannotBeWrittenKeepsItsValuesAndTheSessionWorksInMemory) {
    const std::string path = PathOf("prefs.db");
    {
        PreferenceStore store(path);
        store.SetString("layout", "saved earlier");
    }
    // Taken after the first store has closed, so the comparison at the end covers a file at rest.
    const std::string before = ReadBytes(path);
    if (!SetImmutable(path, true)) GTEST_SKIP() << "cannot make a file immutable here";
    {
        PreferenceStore store(path, 100);
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains(path));
        EXPECT_TRUE(Log::TailContains("read-only"));
        EXPECT_FALSE(store.IsPersistent());
        // Being unable to write does not hide the saved values; they are still served after the
        // error.
        EXPECT_EQ(store.GetString("layout"), "saved earlier");
        store.SetString("layout", "changed");
        EXPECT_EQ(store.GetString("layout"), "changed");
    }
    // Must happen before TearDown, since an immutable file cannot be deleted and the directory
    // would stay behind.
    SetImmutable(path, false);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(Log::ErrorCount(), 1u);
}

TEST_F(PreferenceStoreTest, AFolderThatCannotBeCreatedFallsBackToMemory) {
    // A plain file stands where a directory is needed, so creating the folder fails even for root,
    // which a permission bit would not ensure.
    const fs::path blocker = dir_ / "plain-file";
    std::ofstream(blocker) << "x";
    const std::string path = (blocker / "torva" / "prefs.db").string();

    PreferenceStore store(path);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains(path));
    EXPECT_TRUE(Log::TailContains("cannot create the folder"));
    store.SetString("k", "v");
    EXPECT_EQ(store.GetString("k"), "v");
    EXPECT_EQ(ReadBytes(blocker), "x");
}

TEST_F(PreferenceStoreTest, FoldersAreCreated) {
    const fs::path path = dir_ / "a" / "b" / "prefs.db";
    {
        PreferenceStore store(path.string());
        store.SetInt("k", 1);
    }
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(PreferenceStoreTest, ConcurrentWritersAllLand) {
    PreferenceStore store(PathOf("prefs.db"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            // Four threads share one store and write 400 different keys, "t0_0" to "t3_99", so no
            // write may replace another.
            for (int i = 0; i < 100; ++i) store.SetInt("t" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) {
        // The default -1 matches no stored i, so a lost write shows up.
        for (int i = 0; i < 100; ++i) ASSERT_EQ(store.GetInt("t" + std::to_string(t) + "_" + std::to_string(i), -1), i);
    }
}

// Sets or removes an environment variable for one scope and restores the former state when it
// ends. A null value means the variable is removed.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied, because the pointer from getenv may no longer be valid once setenv changes the
        // variable.
        if (const char* old = std::getenv(name)) old_ = old;
        // Kept apart from old_, which is empty both for a variable that was unset and for one set
        // to nothing. The destructor has to unset the first and restore the second.
        hadOld_ = std::getenv(name) != nullptr;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadOld_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

TEST_F(PreferenceStoreTest, DefaultPathFollowsTheEnvironment) {
    PreferenceStore::SetDefaultPath("");
    // TORVA_PREFERENCES names the file itself. Otherwise an absolute XDG_DATA_HOME gets
    // "/torva/preferences.db" appended, and failing that HOME gets
    // "/.local/share/torva/preferences.db".
    const struct {
        const char* name;
        const char* torva;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"explicit file", "/x/p.db", "/xdg", "/home/u", "/x/p.db"},
        {"xdg data home", nullptr, "/xdg", "/home/u", "/xdg/torva/preferences.db"},
        {"empty override ignored", "", "/xdg", "/home/u", "/xdg/torva/preferences.db"},
        {"relative xdg ignored", nullptr, "rel", "/home/u", "/home/u/.local/share/torva/preferences.db"},
        {"home", nullptr, nullptr, "/home/u", "/home/u/.local/share/torva/preferences.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv torva("TORVA_PREFERENCES", c.torva);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(PreferenceStore::DefaultPath(), c.expected);
    }
    ScopedEnv torva("TORVA_PREFERENCES", "/from/env.db");
    PreferenceStore::SetDefaultPath("/from/flag.db");
    // A path set from code goes before the environment variable.
    EXPECT_EQ(PreferenceStore::DefaultPath(), "/from/flag.db");
    PreferenceStore::SetDefaultPath("");
    EXPECT_EQ(PreferenceStore::DefaultPath(), "/from/env.db");
}

TEST_F(PreferenceStoreTest, TheDefaultStoreMovesWithSetDefaultPath) {
    const std::string first = PathOf("one/prefs.db");
    const std::string second = PathOf("two/prefs.db");
    PreferenceStore::SetDefaultPath(first);
    PreferenceStore& store = PreferenceStore::Default();
    EXPECT_EQ(store.Path(), first);
    store.SetInt("SelectedTORVAVehicle", 2);
    // The file is there right after the write, while the store is still open.
    EXPECT_TRUE(fs::exists(first));

    PreferenceStore::SetDefaultPath(second);
    // Same object, new file: references to the default store stay valid when the path changes.
    EXPECT_EQ(&PreferenceStore::Default(), &store);
    EXPECT_EQ(store.Path(), second);
    EXPECT_FALSE(store.HasKey("SelectedTORVAVehicle"));

    PreferenceStore::SetDefaultPath(first);
    // The first file kept its value while the store was elsewhere, so moving neither deletes nor
    // copies anything.
    EXPECT_EQ(PreferenceStore::Default().GetInt("SelectedTORVAVehicle"), 2);
    // The default store outlives this test. SQLite's in-memory name takes it off a file in the
    // directory that TearDown is about to delete.
    PreferenceStore::SetDefaultPath(":memory:");
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

} // namespace
