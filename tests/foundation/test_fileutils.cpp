// Atomic writer: complete replacement or nothing, and the failure texts callers show.
#include "logcapture.h"

#include "foundation/fileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tests FileUtils' atomic writer, fed byte arrays or a QIODevice, for the rule that the target
// gets all of the new content or keeps its old content, with no temporary file left beside it.
// Failures come from real conditions: a missing folder, a folder at the target, permission bits
// enforced under root through UnprivilegedScope, a file-size limit, and a PatternSource that fails
// mid-read. describeWriteResult is checked row by row. The read tests check that readRegularFile
// and openRegularFile refuse anything but regular files, keep to a size cap and read what was
// opened even after the path changes. readAll returns a marker on failure, so an unreadable file
// never equals expected content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// An ASSERT failure here returns only from this helper: the test goes on, with the failure
// recorded.
void writePlain(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
}

QStringList entriesOf(const QString& dir)
{
    // Hidden entries are listed so that a dot-named temporary left behind would show. The list is
    // sorted by name, so it can be compared with a fixed list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class AtomicWrite : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString target() const { return dir.filePath("board.vtq"); }
};

// size bytes of a repeating pattern, made as they are read; a read past failAfter fails.
class PatternSource : public QIODevice
{
public:
    // Opens itself in the constructor, so the writer can read it at once. Being sequential, it
    // reports no size, and the writer must read until the data ends.
    PatternSource(qint64 size, qint64 failAfter) : m_size(size), m_failAfter(failAfter) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    // The pattern repeats every 23 bytes, for example offset 25 gives 'c'. 23 does not divide 1
    // MiB, so a block written at the wrong offset shows the wrong letters.
    static char at(qint64 offset) { return char('a' + offset % 23); }
    // Counts only the calls that delivered data. A failing call returns before the increment.
    int reads = 0; // the times it was asked for data

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Once failAfter bytes have been given, every later call fails, whatever is left.
        if (m_given >= m_failAfter) {
            setErrorString(QStringLiteral("the network share went away"));
            return -1;
        }
        // Never past size: when m_given reaches m_size, n is 0.
        const qint64 n = qMin(maxSize, m_size - m_given);
        for (qint64 i = 0; i < n; ++i)
            data[i] = at(m_given + i);
        m_given += n;
        ++reads;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
    qint64 m_failAfter;
    qint64 m_given = 0;
};

// ru_maxrss is the peak resident size, which never falls, so a difference between two calls shows
// how much a call raised the peak.
long peakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST_F(AtomicWrite, WritesNewFileAndReplacesOldOne)
{
    FileWriteResult r = FileUtils::writeFileAtomically(target(), "first");
    EXPECT_EQ(r.status, FileWriteResult::Ok);
    EXPECT_EQ(readAll(target()), "first");

    r = FileUtils::writeFileAtomically(target(), "second, longer");
    EXPECT_EQ(r.status, FileWriteResult::Ok);
    EXPECT_TRUE(r.errorString.isEmpty());
    // On Ok the byte counts stay 0. Only the ShortWrite rows below use them.
    EXPECT_EQ(r.bytesWritten, 0);
    EXPECT_EQ(r.bytesExpected, 0);
    EXPECT_EQ(readAll(target()), "second, longer");
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"board.vtq"})); // no temporary left behind
}

TEST_F(AtomicWrite, EmptyDataGivesEmptyFile)
{
    writePlain(target(), "old");
    // Empty data still replaces the old file with a file of size 0. It is neither left nor
    // removed.
    EXPECT_EQ(FileUtils::writeFileAtomically(target(), QByteArray()).status, FileWriteResult::Ok);
    EXPECT_TRUE(QFileInfo::exists(target()));
    EXPECT_EQ(QFileInfo(target()).size(), 0);
}

TEST_F(AtomicWrite, MissingFolderFailsToOpenAndCreatesNothing)
{
    const QString path = dir.filePath("missing/sub/board.vtq");
    const FileWriteResult r = FileUtils::writeFileAtomically(path, "data");
    EXPECT_EQ(r.status, FileWriteResult::OpenFailed);
    EXPECT_FALSE(r.errorString.isEmpty());
    EXPECT_EQ(FileUtils::describeWriteResult(r), r.errorString);
    // The missing folders are not created, not even the first level.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST_F(AtomicWrite, TargetThatIsAFolderIsLeftAlone)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("board.vtq"));
    writePlain(dir.filePath("board.vtq/inside.txt"), "keep");
    // The writer cannot replace a folder that holds a file. Both are kept, and no temporary is
    // left.
    const FileWriteResult r = FileUtils::writeFileAtomically(target(), "data");
    EXPECT_NE(r.status, FileWriteResult::Ok);
    EXPECT_FALSE(r.errorString.isEmpty());
    EXPECT_TRUE(QFileInfo(target()).isDir());
    EXPECT_EQ(readAll(dir.filePath("board.vtq/inside.txt")), "keep");
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"board.vtq"}));
}

TEST_F(AtomicWrite, ParentThatIsAFileFails)
{
    writePlain(dir.filePath("plain"), "x");
    const FileWriteResult r = FileUtils::writeFileAtomically(dir.filePath("plain/board.vtq"), "data");
    EXPECT_EQ(r.status, FileWriteResult::OpenFailed);
    EXPECT_EQ(readAll(dir.filePath("plain")), "x");
}

// Root ignores permission bits: hand the folder to an unprivileged user and act as that user,
// so that the permission failures happen under CI's root too.
class UnprivilegedScope
{
public:
    // Without root, permission bits already apply and the scope does nothing. The folder is handed
    // over first, so the new user can still write the test's own files in it.
    explicit UnprivilegedScope(const QString& dir)
    {
        if (::geteuid() != 0)
            return;
        constexpr uid_t nobody = 65534;
        if (::chown(QFile::encodeName(dir).constData(), nobody, nobody) != 0)
            return;
        // Real and effective ids both, since access() checks the real one; the saved id
        // stays root so that the destructor can come back.
        if (::setresgid(nobody, nobody, 0) != 0)
            return;
        // If the user switch fails, the group change is undone so the process is left as it was.
        if (::setresuid(nobody, nobody, 0) != 0) {
            (void)::setresgid(0, 0, 0);
            return;
        }
        m_active = true;
    }
    ~UnprivilegedScope()
    {
        if (m_active) {
            (void)::setresuid(0, 0, 0);
            (void)::setresgid(0, 0, 0);
        }
    }
    // False only when running as root and the switch failed. The test then skips, since permission
    // bits would be ignored.
    bool usable() const { return m_active || ::geteuid() != 0; }

private:
    bool m_active = false;
};

TEST_F(AtomicWrite, PermissionFailuresKeepTheOldFile)
{
    UnprivilegedScope unprivileged(dir.path());
    if (!unprivileged.usable())
        GTEST_SKIP() << "cannot act as an unprivileged user";
    writePlain(target(), "old contents");
    // With only read permission on the target, the writer reports OpenFailed and leaves the old
    // bytes.
    QFile::setPermissions(target(), QFileDevice::ReadOwner);
    FileWriteResult r = FileUtils::writeFileAtomically(target(), "new");
    EXPECT_EQ(r.status, FileWriteResult::OpenFailed);
    EXPECT_EQ(readAll(target()), "old contents");

    QFile::setPermissions(target(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Without write permission on the folder, no temporary can be made and no rename can succeed,
    // so only a failing status is required.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    r = FileUtils::writeFileAtomically(target(), "new");
    // Write permission is restored before the checks, so QTemporaryDir can still remove the
    // folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_NE(r.status, FileWriteResult::Ok);
    EXPECT_EQ(readAll(target()), "old contents");
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"board.vtq"}));
}

// A file-size limit makes the kernel refuse bytes past it, as a full disk would. The small
// case fits in Qt's write buffer, so the failure only shows when the buffer is flushed.
TEST_F(AtomicWrite, DiskFullMidWriteKeepsTheOldFile)
{
    struct Row { const char* name; qsizetype size; rlim_t limit; };
    // The first row overflows the 64 KiB limit during the writes. The second (16000 bytes against
    // 1024) fails only when the buffer is flushed.
    const Row rows[] = {{"larger than the write buffer", 200 * 1024, 64 * 1024},
                        {"within the write buffer", 16000, 1024}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray old(3000, 'o');
        writePlain(target(), old);
        const QByteArray data(row.size, 'n');

        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = row.limit;
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const FileWriteResult r = FileUtils::writeFileAtomically(target(), data);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        ASSERT_NE(r.status, FileWriteResult::Ok);
        // Where the failure surfaces varies, so either a ShortWrite with counts or another failing
        // status with an error text is accepted.
        if (r.status == FileWriteResult::ShortWrite) {
            EXPECT_EQ(r.bytesExpected, data.size());
            EXPECT_LT(r.bytesWritten, data.size());
            EXPECT_TRUE(FileUtils::describeWriteResult(r).startsWith(
                QStringLiteral("%1/%2 bytes written").arg(qMax<qint64>(0, r.bytesWritten)).arg(data.size())));
        } else {
            EXPECT_FALSE(r.errorString.isEmpty());
        }
        EXPECT_EQ(readAll(target()), old);
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"board.vtq"}));
    }
}

struct DescribeRow
{
    const char* name;
    FileWriteResult result;
    const char* expected;
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const DescribeRow& row, std::ostream* os)
{
    *os << row.name;
}

class DescribeWriteResult : public ::testing::TestWithParam<DescribeRow>
{
};

TEST_P(DescribeWriteResult, Text)
{
    EXPECT_EQ(FileUtils::describeWriteResult(GetParam().result), QString::fromUtf8(GetParam().expected));
}

// An Ok status yields no text, even with stale fields. A ShortWrite gives "written/expected bytes
// written", plus a dash and the error when there is one, with a negative count shown as 0. Other
// statuses give the error string as it is.
INSTANTIATE_TEST_SUITE_P(
    Rows, DescribeWriteResult,
    ::testing::Values(DescribeRow{"Ok", {FileWriteResult::Ok, QString(), 0, 0}, ""},
                      DescribeRow{"OkIgnoresFields", {FileWriteResult::Ok, "stale", 5, 9}, ""},
                      DescribeRow{"Short", {FileWriteResult::ShortWrite, QString(), 512, 2048}, "512/2048 bytes written"},
                      DescribeRow{"ShortWithError",
                                  {FileWriteResult::ShortWrite, "No space left on device", 4096, 10000},
                                  "4096/10000 bytes written \xE2\x80\x94 No space left on device"},
                      DescribeRow{"ShortNegative", {FileWriteResult::ShortWrite, QString(), -1, 70}, "0/70 bytes written"},
                      DescribeRow{"Open", {FileWriteResult::OpenFailed, "Permission denied", 0, 0}, "Permission denied"},
                      DescribeRow{"Commit", {FileWriteResult::CommitFailed, "Rename failed", 0, 0}, "Rename failed"}),
    [](const ::testing::TestParamInfo<DescribeRow>& info) { return std::string(info.param.name); });

// ---- Reading: regular files only, never past the cap ----

TEST(ReadRegularFile, RefusesWhatIsNoRegularFileOrTooLarge)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small.txt");
    writePlain(small, "0123456789");
    ASSERT_TRUE(QFile::link(small, dir.filePath("link.txt")));
    // A link to a device is refused even when its name ends like a footprint file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("zero.kicad_mod")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);

    struct Case { const char* name; qint64 cap; int status; QByteArray data; };
    // The cap includes its limit: the 10-byte file passes with a cap of 10 and is TooLarge with 9.
    // A link to a regular file is followed and read.
    const Case cases[] = {
        {"small.txt", 100, FileReadResult::Ok, "0123456789"},
        {"small.txt", 10, FileReadResult::Ok, "0123456789"},
        {"small.txt", 9, FileReadResult::TooLarge, {}},
        {"link.txt", 100, FileReadResult::Ok, "0123456789"},
        {"zero.kicad_mod", 100, FileReadResult::NotRegularFile, {}},
        {"pipe", 100, FileReadResult::NotRegularFile, {}},
        {".", 100, FileReadResult::NotRegularFile, {}},
        {"missing.txt", 100, FileReadResult::OpenFailed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
        const FileReadResult r = FileUtils::readRegularFile(dir.filePath(c.name), c.cap);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.data, c.data);
        // The error text is empty exactly when the read succeeds.
        EXPECT_EQ(r.errorString.isEmpty(), c.status == FileReadResult::Ok) << r.errorString.toStdString();
    }
}

// What is opened is what is checked and read: a pipe (even behind a link) is refused at once,
// without waiting for a writer, and a file swapped in at the path after the open is not read,
// by this program nor by a reader given the path of what was opened.
TEST(OpenRegularFile, ChecksWhatWasOpenedAndNeverWaitsOnAPipe)
{
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("pipe"), dir.filePath("link-to-pipe")));
    struct Case { const char* name; int status; };
    for (const Case& c : {Case{"pipe", OpenedFile::NotRegularFile}, Case{"link-to-pipe", OpenedFile::NotRegularFile},
                          Case{".", OpenedFile::NotRegularFile}, Case{"missing", OpenedFile::Missing}}) {
        SCOPED_TRACE(c.name);
        QFile file;
        EXPECT_EQ(FileUtils::openRegularFile(dir.filePath(c.name), file).status, c.status);
        // A refused or missing path leaves the QFile closed.
        EXPECT_FALSE(file.isOpen());
    }

    const QString part = dir.filePath("part.stl");
    writePlain(part, "the file that was opened");
    writePlain(dir.filePath("other"), "a file put in its place");
    QFile file;
    const OpenedFile opened = FileUtils::openRegularFile(part, file);
    ASSERT_TRUE(opened.ok());
    // 24 is the length of "the file that was opened".
    EXPECT_EQ(opened.size, 24);
    // Another file is renamed over the path after the open. Both the open handle and the path from
    // pathOfOpenFile must still give the first file's bytes.
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("other")).constData(), QFile::encodeName(part).constData()), 0);
    EXPECT_EQ(readAll(FileUtils::pathOfOpenFile(file, part)), QByteArray("the file that was opened"));
    EXPECT_EQ(file.readAll(), QByteArray("the file that was opened"));
}

// A file whose size the system reports as 0 may still deliver endless content.
TEST(ReadRegularFile, StopsAtTheCapWhateverTheClaimedSize)
{
    if (!QFileInfo(QStringLiteral("/proc/self/status")).isFile())
        GTEST_SKIP() << "no /proc";
    // This file reports size 0, yet its content exceeds 16 bytes. TooLarge with empty data shows
    // that nothing partial comes back.
    const FileReadResult r = FileUtils::readRegularFile(QStringLiteral("/proc/self/status"), 16);
    EXPECT_EQ(r.status, FileReadResult::TooLarge);
    EXPECT_TRUE(r.data.isEmpty());
}

// A big file is copied by blocks: the process never holds it whole. A source that fails
// part-way leaves the previous file and says why.
TEST_F(AtomicWrite, DeviceIsCopiedByBlocksAndItsReadErrorKeepsTheOldFile)
{
    constexpr qint64 kMiB = 1024 * 1024;
    struct Row { const char* name; qint64 size; qint64 failAfter; int status; };
    // The smaller first: copied a byte at a time, it fails in seconds where the larger would hang.
    const Row rows[] = {{"source failing after 3 MB", 8 * kMiB, 3 * kMiB, FileWriteResult::SourceReadFailed},
                        {"96 MB", 96 * kMiB, 1 << 30, FileWriteResult::Ok}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writePlain(target(), "old contents");
        PatternSource source(row.size, row.failAfter);
        const long peakBefore = peakResidentKiB();
        const FileWriteResult r = FileUtils::writeFileAtomically(target(), source);
        // At most one read per MiB plus one. For example, the failing row allows min(8 MiB, 3 MiB)
        // / 1 MiB + 1 = 4 reads, and the 96 MiB row allows 97.
        ASSERT_LE(source.reads, std::min(row.size, row.failAfter) / kMiB + 1) << "not read by blocks";
        // The peak may grow by less than 16 MiB (16 × 1024 KiB), far below the 96 MiB a whole copy
        // in memory would need.
        EXPECT_LT(peakResidentKiB() - peakBefore, 16 * 1024) << "KiB more at the peak";
        ASSERT_EQ(r.status, row.status) << FileUtils::describeWriteResult(r).toStdString();
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"board.vtq"}));
        if (!r.ok()) {
            EXPECT_EQ(FileUtils::describeWriteResult(r),
                      QStringLiteral("The data to write could not be read: the network share went away"));
            // The failed copy leaves the previous file's content in place.
            EXPECT_EQ(readAll(target()), "old contents");
            continue;
        }
        QFile written(target());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        ASSERT_EQ(written.size(), row.size);
        QByteArray block(int(kMiB), Qt::Uninitialized);
        // Checks the first and last byte of each MiB block against the pattern, which catches a
        // block that is missing, repeated or shifted.
        for (qint64 offset = 0; offset < row.size; offset += kMiB) {
            ASSERT_EQ(written.read(block.data(), kMiB), kMiB);
            ASSERT_EQ(block.at(0), PatternSource::at(offset));
            ASSERT_EQ(block.at(kMiB - 1), PatternSource::at(offset + kMiB - 1));
        }
    }
}
