// The safe writer: a new file appears whole or not at all, a previous file
// survives every failure, and what is not a regular file is written in place.
#include "platform/safe_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Empties the output before opening, so a failed open returns false with an empty string and not
// the bytes of an earlier read; several tests reuse one string. Binary mode keeps Windows from
// changing line ends, which the exact comparisons need.
bool ReadFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    std::fclose(f);
    return true;
}

// The ASSERT macros return from this helper alone, which is why it returns nothing. After a
// failure here the calling test is marked as failed but still runs on.
void PutFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// A folder of the test's own, so that a left temporary file shows.
class Folder {
public:
    // Two random numbers make a clash with another run's folder very unlikely. The tests compare
    // the full listing, so they need a folder that starts empty.
    Folder() {
        std::random_device random;
        path_ = ::testing::TempDir() + "harkwave-safe-" + std::to_string(random()) + std::to_string(random());
#ifdef _WIN32
        CreateDirectoryA(path_.c_str(), nullptr);
#else
        mkdir(path_.c_str(), 0755);
#endif
    }
    // A folder can only be removed once it is empty, so its entries go first. This reaches one
    // level down: a test that makes a subfolder with something in it has to clear that itself.
    ~Folder() {
        for (const std::string& name : Names()) std::remove((path_ + "/" + name).c_str());
#ifdef _WIN32
        RemoveDirectoryA(path_.c_str());
#else
        rmdir(path_.c_str());
#endif
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Entries come in the order the system gives them, which is not sorted. A test that expects
    // several names must sort both sides or compare only the count. The dot entries are skipped,
    // so an empty folder gives an empty list.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
#ifdef _WIN32
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA((path_ + "/*").c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) return names;
        // FindFirstFileA has already filled in the first entry, so the body must run once before
        // FindNextFileA is asked for another.
        do {
            std::string n = data.cFileName;
            if (n != "." && n != "..") names.push_back(n);
        } while (FindNextFileA(h, &data));
        FindClose(h);
#else
        DIR* dir = opendir(path_.c_str());
        if (!dir) return names;
        while (dirent* entry = readdir(dir)) {
            std::string n = entry->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(dir);
#endif
        return names;
    }

private:
    std::string path_;
};

std::string Text(size_t bytes, char fill) { return std::string(bytes, fill); }

TEST(SafeFile, WritesANewFileWholeAndLeavesNothingElse) {
    Folder folder;
    // Larger than the writer's buffer, so that it writes in several steps.
    const std::string text = Text(200000, 'a') + "end\n";
    std::string error;
    ASSERT_TRUE(WriteFileSafely(folder / "new.txt", text, error)) << error;
    std::string back;
    ASSERT_TRUE(ReadFile(folder / "new.txt", back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"new.txt"});
}

TEST(SafeFile, ReplacesAPreviousFileOnlyAtCommit) {
    Folder folder;
    const std::string path = folder / "x.result";
    PutFile(path, "old contents\n");
    SafeFile file;
    ASSERT_TRUE(file.Open(path)) << file.Error();
    EXPECT_FALSE(file.InPlace());
    ASSERT_TRUE(file.Write(Text(100000, 'n')));
    // The writer is still open here. Readers of the path must see the old contents until Commit,
    // however much has been written.
    std::string back;
    ASSERT_TRUE(ReadFile(path, back));
    EXPECT_EQ(back, "old contents\n");
    ASSERT_TRUE(file.Commit()) << file.Error();
    ASSERT_TRUE(ReadFile(path, back));
    EXPECT_EQ(back, Text(100000, 'n'));
    // One name left means that the temporary took the output's place and no second copy remains.
    EXPECT_EQ(folder.Names().size(), 1u);
}

TEST(SafeFile, AnAbandonedWriteKeepsThePreviousFileAndRemovesItsTemporary) {
    Folder folder;
    const std::string path = folder / "x.result";
    PutFile(path, "old contents\n");
    {
        // The inner scope makes the destructor run before the checks below, and no call to Commit
        // or Abandon comes first.
        SafeFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Write(Text(300000, 'n')));
        // Goes out of scope uncommitted, as after an error elsewhere.
    }
    std::string back;
    ASSERT_TRUE(ReadFile(path, back));
    EXPECT_EQ(back, "old contents\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"x.result"});
}

// A program that ends at once leaves no half-written file beside the old one.
TEST(SafeFile, UnfinishedTemporariesCanBeRemovedAtOnce) {
    Folder folder;
    const std::string path = folder / "x.result";
    PutFile(path, "old contents\n");
    SafeFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Write(Text(300000, 'n')));
    // The two names are the old file and the temporary that stands beside it while the write is
    // open.
    EXPECT_EQ(folder.Names().size(), 2u);
    RemoveUnfinishedTemporaries();
    // (Windows removes a file still open once it is closed.)
    EXPECT_FALSE(file.Commit()) << "its temporary is gone";
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"x.result"});
    std::string back;
    ASSERT_TRUE(ReadFile(path, back));
    EXPECT_EQ(back, "old contents\n");
    // Writes begun later are tracked afresh; finished ones are not touched.
    std::string error;
    ASSERT_TRUE(WriteFileSafely(path, "new\n", error)) << error;
    // The write above is complete, so its file must no longer count as unfinished. If it were
    // still tracked, this call would delete the new output.
    RemoveUnfinishedTemporaries();
    ASSERT_TRUE(ReadFile(path, back));
    EXPECT_EQ(back, "new\n");
}

TEST(SafeFile, NamesTheSystemsReason) {
    Folder folder;
    std::string error;
    // The parent folder does not exist, so there is no place for the output or for a temporary
    // beside it.
    EXPECT_FALSE(WriteFileSafely(folder / "no-such-folder/x.txt", "x", error));
    EXPECT_FALSE(error.empty());
#ifndef _WIN32
    EXPECT_EQ(error, "No such file or directory");
    // Joining an empty name gives the folder's own path with a slash at the end, so the output
    // names a directory.
    EXPECT_FALSE(WriteFileSafely(folder / "", "x", error));
    EXPECT_EQ(error, "Is a directory");
#endif
}

TEST(SafeFile, StandardOutputIsWrittenInPlace) {
    SafeFile file;
    // A single dash stands for standard output. Nothing is written, so the test run's own output
    // gets no extra bytes.
    ASSERT_TRUE(file.Open("-"));
    EXPECT_TRUE(file.InPlace());
    EXPECT_TRUE(file.Commit());
}

#ifdef _WIN32
TEST(SafeFile, TheNullDeviceIsWrittenInPlace) {
    SafeFile file;
    ASSERT_TRUE(file.Open("NUL")) << file.Error();
    EXPECT_TRUE(file.InPlace());
    EXPECT_TRUE(file.Write("bytes"));
    EXPECT_TRUE(file.Commit()) << file.Error();
}
#else
TEST(SafeFile, DevNullStaysTheDevice) {
    SafeFile file;
    ASSERT_TRUE(file.Open("/dev/null")) << file.Error();
    EXPECT_TRUE(file.InPlace());
    EXPECT_TRUE(file.Write(Text(100000, 'x')));
    EXPECT_TRUE(file.Commit()) << file.Error();
    // Success alone would not prove much: a process with enough rights could rename a regular file
    // over the device. The type after the commit shows that the path is still a character device.
    struct stat info {};
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(SafeFile, AFifoGetsTheBytesInPlace) {
    Folder folder;
    const std::string path = folder / "pipe";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string got;
    // Opening a FIFO for writing normally waits until someone opens it for reading, so the reader
    // needs its own thread. It reads until the writer closes its end, and `got` may only be looked
    // at after the join.
    std::thread reader([&] { ReadFile(path, got); });
    std::string error;
    const std::string text = Text(150000, 'f');
    EXPECT_TRUE(WriteFileSafely(path, text, error)) << error;
    reader.join();
    EXPECT_EQ(got, text);
    struct stat info {};
    // Had the writer renamed a temporary over the path, a regular file would stand here in place
    // of the FIFO.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(SafeFile, KeepsTheModeOfTheFileItReplaces) {
    Folder folder;
    const std::string path = folder / "shared.txt";
    PutFile(path, "old");
    // 0604 is a mode that a new file would hardly get by itself: with the common umask 022 it
    // would be 0666 & ~022 = 0644. A match therefore shows that the old file's mode was carried
    // over.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    std::string error;
    ASSERT_TRUE(WriteFileSafely(path, "new", error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask 07777 also covers the set-user, set-group and sticky bits, so none of them may
    // appear.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST(SafeFile, ANewFileFollowsTheUmask) {
    Folder folder;
    // The umask belongs to the whole process. The result is held in `ok` so that the old mask is
    // back before an assertion can leave the test.
    const mode_t old = umask(027);
    std::string error;
    const bool ok = WriteFileSafely(folder / "fresh.txt", "x", error);
    umask(old);
    ASSERT_TRUE(ok) << error;
    struct stat info {};
    ASSERT_EQ(stat((folder / "fresh.txt").c_str(), &info), 0);
    // A new file asks for 0666, and the mask 027 takes away group write and all rights of others:
    // 0666 & ~027 = 0640.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(SafeFile, ReplacesTheFileBehindASymbolicLinkAndKeepsTheLink) {
    Folder folder;
    const std::string real = folder / "real.txt";
    const std::string link = folder / "link.txt";
    PutFile(real, "old");
    // The link's target is relative, so it counts from the folder that holds the link and not from
    // the working directory. The writer has to resolve it the same way to find the real file.
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
    std::string error;
    ASSERT_TRUE(WriteFileSafely(link, "through the link", error)) << error;
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it and report the regular file
    // behind it.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    std::string back;
    ASSERT_TRUE(ReadFile(real, back));
    EXPECT_EQ(back, "through the link");
    EXPECT_EQ(folder.Names().size(), 2u);
}

TEST(SafeFile, ADanglingSymbolicLinkIsRefusedAndLeftAlone) {
    Folder folder;
    const std::string link = folder / "link.txt";
    ASSERT_EQ(symlink("missing/target.txt", link.c_str()), 0);
    std::string error;
    EXPECT_FALSE(WriteFileSafely(link, "text", error));
    EXPECT_EQ(error, "not writing through a dangling symbolic link");
    struct stat info {};
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // The link alone remains: the refusal created neither a target nor a temporary.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"link.txt"});
}

// The buffer starts as zeros and its last byte is held back from gethostname, so the name ends
// properly even if it had to be cut.
std::string ThisHost() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// A process id that was in use and is no more.
pid_t EndedProcess() {
    const pid_t child = fork();
    // _exit skips the exit handlers and the flushing of stdio buffers, so the child does not print
    // the test's pending output a second time.
    if (child == 0) _exit(0);
    // Until it is waited for, an ended child stays in the process table and its id still counts as
    // existing. After this the id is free, and a check for a living process finds none.
    waitpid(child, nullptr, 0);
    return child;
}

TEST(SafeFile, TemporariesNameTheHostAndTheProcess) {
    Folder folder;
    SafeFile file;
    ASSERT_TRUE(file.Open(folder / "out.txt")) << file.Error();
    const std::vector<std::string> names = folder.Names();
    ASSERT_EQ(names.size(), 1u);
    // For process 4321 on host `box` the name starts with ".out.txt.box+4321.". The host matters
    // because a process id means something only on its own machine. What follows the last dot is
    // left open here.
    const std::string start = ".out.txt." + ThisHost() + "+" + std::to_string(getpid()) + ".";
    EXPECT_EQ(names[0].compare(0, start.size(), start), 0) << names[0];
    file.Abandon();
}

// Leftovers are cleared as part of a later write to the same output. A name must pass every
// condition to be deleted: same output, same host, a process id that has ended, and the
// temporary's ending.
TEST(SafeFile, TheNextWriteRemovesOnlyTheTemporariesOfThisHostsEndedWriters) {
    Folder folder;
    const std::string host = ThisHost();
    const std::string ended = ".out.txt." + host + "+" + std::to_string(EndedProcess()) + ".1f-0-0.tmp";
    // Each name fails one of the conditions that `ended` meets, so a check that is dropped from
    // the cleanup shows up as a missing file. The parent process serves as the running writer,
    // since it lives on while the test runs.
    const std::vector<std::string> kept = {
        ".out.txt." + host + "+" + std::to_string(getppid()) + ".2f-0-0.tmp",  // a writer still running
        ".out.txt.other-" + host + "+" + std::to_string(EndedProcess()) + ".3f-0-0.tmp",  // another host's
        ".other.txt." + host + "+" + std::to_string(EndedProcess()) + ".4f-0-0.tmp",  // another output's
        ".out.txt." + host + "+notes.tmp",  // no process in it
        ".out.txt." + host + "+12.kept",  // not a temporary
    };
    PutFile(folder / ended, Text(1 << 20, 'x'));
    for (const std::string& name : kept) PutFile(folder / name, "keep");
    std::string error;
    ASSERT_TRUE(WriteFileSafely(folder / "out.txt", "new", error)) << error;
    std::vector<std::string> names = folder.Names();
    std::vector<std::string> expected = kept;
    // The write's own temporary has become out.txt, so the folder must hold the kept names and
    // this one, with `ended` gone.
    expected.push_back("out.txt");
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(SafeFile, WritabilityIsFoundOutWithoutWaitingOrChangingAnything) {
    Folder folder;
    std::string error;
    EXPECT_FALSE(CheckWritable(folder / "no-such-folder/x.txt", error));
    EXPECT_EQ(error, std::strerror(ENOENT));
    const std::string old = folder / "old.txt";
    PutFile(old, "old");
    EXPECT_TRUE(CheckWritable(old, error)) << error;
    // The file does not exist yet. The listing below has no new.txt, so the check must not leave
    // one behind.
    EXPECT_TRUE(CheckWritable(folder / "new.txt", error)) << error;
    // A FIFO nobody reads yet: checked without blocking.
    const std::string fifo = folder / "out.fifo";
    // An ordinary open for writing would wait here for a reader that never comes, and the test
    // would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(CheckWritable(fifo, error)) << error;
    EXPECT_TRUE(CheckWritable("-", error));
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old.txt", "out.fifo"}));
    std::string back;
    ASSERT_TRUE(ReadFile(old, back));
    EXPECT_EQ(back, "old");
}

TEST(SafeFile, AFinalMoveThatFailsKeepsTheWholeOutputAndNamesIt) {
    Folder folder;
    const std::string path = folder / "out.txt";
    SafeFile file;
    ASSERT_TRUE(file.Open(path)) << file.Error();
    ASSERT_TRUE(file.Write("every second of a long analysis\n"));
    // Meanwhile a folder took the output's name: the rename cannot replace it.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    const std::string inside = path + "/keep";
    PutFile(inside, "x");
    EXPECT_FALSE(file.Commit());
    // Unlike an abandoned write, this temporary holds all the output, so it stays on disk and its
    // path goes into the error for the user to find.
    const std::string kept = file.KeptTemporary();
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(file.Error().find("; the complete output is kept in " + kept), std::string::npos) << file.Error();
    std::string back;
    ASSERT_TRUE(ReadFile(kept, back));
    EXPECT_EQ(back, "every second of a long analysis\n");
    RemoveUnfinishedTemporaries();  // a later interrupt leaves it too
    EXPECT_TRUE(ReadFile(kept, back));
    // The folder's destructor does not look inside subfolders, so this one is emptied and removed
    // here. The kept temporary lies in the folder itself and goes with it.
    std::remove(inside.c_str());
    rmdir(path.c_str());
}

TEST(SafeFile, AReadOnlyFileIsRefusedWithItsReason) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    Folder folder;
    const std::string path = folder / "locked.txt";
    PutFile(path, "old");
    // A rename asks for write permission on the folder and not on the file it replaces. The writer
    // must therefore look at the file's own permission, or a locked file would be replaced without
    // complaint.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(WriteFileSafely(path, "new", error));
    EXPECT_EQ(error, "Permission denied");
    std::string back;
    ASSERT_TRUE(ReadFile(path, back));
    EXPECT_EQ(back, "old");
}

// A write that the system stops half-way (here the file size limit, as a full
// disk would) fails with the system's reason and leaves the old file whole.
TEST(SafeFile, AFailedWriteLeavesThePreviousFileWhole) {
    Folder folder;
    const std::string path = folder / "big.result";
    const std::string old = Text(5000, 'o');
    PutFile(path, old);

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call fails with EFBIG instead, and the writer can report it.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    // 100000 lies above the old file's 5000 bytes and below the 250000 to be written.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SafeFile file;
    bool opened = file.Open(path);
    // The writer has a buffer, so the failure may show in Write or only in Commit; `ok` is false
    // either way.
    bool ok = opened && file.Write(Text(250000, 'n')) && file.Commit();
    // Limit and signal handling apply to the whole process, so both are put back before the first
    // assertion, which could leave the test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ASSERT_TRUE(opened);
    EXPECT_FALSE(ok);
    EXPECT_EQ(file.Error(), "File too large");
    // The writer is still in scope, so its temporary has to be dropped by hand before the folder
    // is listed.
    file.Abandon();
    std::string back;
    ASSERT_TRUE(ReadFile(path, back));
    EXPECT_EQ(back, old);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"big.result"});
}
#endif

}  // namespace
