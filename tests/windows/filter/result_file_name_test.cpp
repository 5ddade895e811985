// OpenResultFile by the name the host gives: the very file named is read,
// created and held, whatever its characters (no look-alike is opened in its
// place), and a call that fails changes nothing: not the store, not the held
// file, not the last-sample times.
#include <gtest/gtest.h>

#include <string>

#include "tests/windows/filter/test_support.h"

namespace {

// Win32 error 0x7B, ERROR_INVALID_NAME, in HRESULT form: the same value that HRESULT_FROM_WIN32
// would give.
constexpr HRESULT kInvalidName = static_cast<HRESULT>(0x8007007B);

// Each byte becomes one wide character with no code page involved, which is right for ASCII paths
// only. Names with other characters are written as wide literals in the tests.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// CREATE_ALWAYS empties a file that already exists. The handle shares nothing, so it has to be
// closed before the filter can open the file. A failed ASSERT leaves this helper only; the calling
// test goes on.
void WriteWide(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

std::string ReadWide(const std::wstring& path) {
    // An open succeeds only if its share mode allows the access that other handles already have.
    // Sharing write as well lets the test read a file that another handle has open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A missing file must differ from an empty one, since a test expects an empty string for a
    // newly created file.
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

// Held by the filter: nobody else may open it for writing.
bool Held(const std::wstring& path) {
    // This open shares both reading and writing, so a sharing violation comes from what the other
    // handle refuses to share. A missing file or another error counts as not held.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // Following these two entries would lead back to this folder or its parent and the
            // recursion would leave the tree.
            if (name == L"." || name == L"..") continue;
            const std::wstring full = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &entry));
        // The search handle is closed before the folder is removed, and the folder must be empty
        // by then, hence the contents go first.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

class ResultFileNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        folder = Widen(MakeTempFolder("names"));
        example = ReadFileBytes(std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/example.txt");
        chain = ReadFileBytes(std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/merge-chain.txt");
    }
    void TearDown() override {
        RemoveTree(folder);
        CoUninitialize();
    }

    // The example's store: one segment 10 .. 12 of two seconds.
    static void ExpectTheExample(TestFilter& f) {
        // The segment is only looked at and is not freed here.
        Segment* segment = nullptr;
        ASSERT_EQ(f.control->GetLastSegment(&segment), S_OK);
        EXPECT_EQ(segment->startSecond, 10);
        EXPECT_EQ(segment->stopSecond, 12);
        EXPECT_EQ(segment->results.size(), 2u);
    }
    static void SendTimedSample(TestFilter& f, REFERENCE_TIME stop) {
        // The eight zero bytes are of no interest. The sample is sent for its stop time, which
        // LastSampleTime should then return.
        SamplePool pool(64, 1);
        const uint8_t bytes[8] = {};
        ComPtr<IMediaSample> sample = pool.Make(bytes, 8, 0, stop, true);
        ASSERT_EQ(f.input->Receive(sample.Get()), S_OK);
    }
    static REFERENCE_TIME LastSampleTime(TestFilter& f) {
        REFERENCE_TIME t = -1;
        EXPECT_EQ(f.control->GetLastSampleTime(&t), S_OK);
        return t;
    }

    std::wstring folder;
    std::string example, chain;
};

struct NamedCase {
    const wchar_t* name;
    const wchar_t* lookAlike;  // what a best-fit narrow conversion would open
};

TEST_F(ResultFileNameTest, TheNamedFileIsReadCreatedAndHeldNotItsLookAlike) {
    // The look-alike of the second name lies in a subfolder: U+FF3C, the fullwidth backslash,
    // turns into a path separator. Without the folder a\b.txt could not be written.
    CreateDirectoryW((folder + L"\\a").c_str(), nullptr);
    const NamedCase cases[] = {
        {L"\u03a9mega.txt", L"Omega.txt"},
        {L"a\uff3cb.txt", L"a\\b.txt"},
        {L"\u4e2d\u6587.txt", L"caf\u00e9.txt"},
    };
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        const std::wstring named = folder + L"\\" + c.name;
        const std::wstring lookAlike = folder + L"\\" + c.lookAlike;
        // The two files hold different stores, so the segment that is loaded tells which of them
        // was opened.
        WriteWide(lookAlike, chain);
        WriteWide(named, example);
        {
            TestFilter filter;
            ASSERT_EQ(filter.control->OpenResultFile(named.c_str()), S_OK);
            ExpectTheExample(filter);
            EXPECT_TRUE(Held(named));
            EXPECT_FALSE(Held(lookAlike));
            EXPECT_EQ(ReadWide(named), example);
        }
        // Possible only after the block has ended and the filter has let go of the file. From here
        // on the look-alike alone exists, so the second filter must create the named file and must
        // not fall back to the look-alike.
        ASSERT_TRUE(DeleteFileW(named.c_str()));
        {
            TestFilter filter;
            ASSERT_EQ(filter.control->OpenResultFile(named.c_str()), S_OK);
            Segment* segment = nullptr;
            // A newly created file gives an empty store, which has no last segment.
            EXPECT_EQ(filter.control->GetLastSegment(&segment), E_FAIL);
            EXPECT_TRUE(Exists(named));
            EXPECT_EQ(ReadWide(named), "");
            EXPECT_TRUE(Held(named));
        }
        EXPECT_EQ(ReadWide(lookAlike), chain);
    }
}

TEST_F(ResultFileNameTest, AFailedOpenChangesNothing) {
    const std::wstring held = folder + L"\\\u03a9-held.txt";
    WriteWide(held, example);
    const std::wstring locked = folder + L"\\locked.txt";
    WriteWide(locked, chain);
    // Share mode 0 shuts out every other open, even for reading, which provokes the sharing
    // violation in the table.
    HANDLE other = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    struct Case {
        std::wstring path;
        HRESULT expected;
    };
    const Case cases[] = {
        {folder + L"\\missing\\results.txt", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {folder, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},  // a folder, not a file
        {locked, HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)},
        {folder + L"\\" + std::wstring(300, L'p'), kInvalidName},
    };
    TestFilter filter;
    ASSERT_EQ(filter.control->OpenResultFile(held.c_str()), S_OK);
    // Gives the filter a last-sample time that is neither zero nor the initial -1, so a reset by a
    // failed open would show.
    SendTimedSample(filter, 99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        EXPECT_EQ(filter.control->OpenResultFile(c.path.c_str()), c.expected);
        ExpectTheExample(filter);
        EXPECT_EQ(LastSampleTime(filter), 99);
        EXPECT_TRUE(Held(held));
    }
    // The exclusive handle must be closed first, or ReadWide could not open the file and would
    // return "(missing)".
    CloseHandle(other);
    EXPECT_EQ(ReadWide(locked), chain);
    EXPECT_FALSE(Exists(folder + L"\\missing"));
}

TEST_F(ResultFileNameTest, TheHeldFileByAnotherSpellingStaysHeldAnotherFileReplacesIt) {
    const std::wstring first = folder + L"\\first.txt";
    const std::wstring second = folder + L"\\second.txt";
    WriteWide(first, chain);
    WriteWide(second, example);
    TestFilter filter;
    ASSERT_EQ(filter.control->OpenResultFile(first.c_str()), S_OK);
    // Different letter case and a "." in the path still name the file the filter already holds.
    // Its own hold must not make this open fail, and the file must still be held afterwards.
    ASSERT_EQ(filter.control->OpenResultFile((folder + L"\\.\\FIRST.TXT").c_str()), S_OK);
    EXPECT_TRUE(Held(first));
    Segment* segment = nullptr;
    ASSERT_EQ(filter.control->GetLastSegment(&segment), S_OK);
    // The chain's last segment starts at 4 and the example's at 10, so this value tells the two
    // stores apart.
    EXPECT_EQ(segment->startSecond, 4);  // the chain, read again

    ASSERT_EQ(filter.control->OpenResultFile(second.c_str()), S_OK);
    ExpectTheExample(filter);
    EXPECT_TRUE(Held(second));
    EXPECT_FALSE(Held(first));
    EXPECT_EQ(ReadWide(first), chain);
}

TEST_F(ResultFileNameTest, PathsOfUpTo259Characters) {
    const std::wstring prefix = folder + L"\\";
    // Keeps the unsigned subtractions below from wrapping and leaves room for some letters and
    // ".txt". With a prefix of 40 characters, 259 - 40 - 4 gives 215 letters and a path of exactly
    // 259.
    ASSERT_LT(prefix.size(), 259u - 8u);
    const std::wstring longest = prefix + std::wstring(259 - prefix.size() - 4, L'p') + L".txt";
    ASSERT_EQ(longest.size(), 259u);
    const std::wstring over = prefix + std::wstring(260 - prefix.size() - 4, L'p') + L".txt";
    TestFilter filter;
    EXPECT_EQ(filter.control->OpenResultFile(longest.c_str()), S_OK);
    EXPECT_TRUE(Held(longest));
    // One character more and the name is refused. 259 characters and the terminator fill the 260
    // of MAX_PATH. The file opened before stays held.
    EXPECT_EQ(filter.control->OpenResultFile(over.c_str()), kInvalidName);
    EXPECT_TRUE(Held(longest));
    EXPECT_FALSE(Exists(over));
}

}  // namespace
