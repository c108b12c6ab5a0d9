/*
 * Checks how gateway configuration files are parsed, edited, saved and turned into selections.
 * Parsing tests work on text in memory and compare exact bytes, since an edit must leave every
 * other line, the encoding and the byte-order mark alone. Saving tests use a temporary folder and
 * look at what the file system shows afterwards: inode, owner, mode, links and leftover names.
 * Where a test needs another user, a private mount, parallel saves or a sudden kill, it forks a
 * child, which reports through its exit code and leaves with _exit, or is killed.
 */
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "model/config_file.h"
#include "support/relative_names.h"

using namespace tmv14;

namespace {

// Calling value() on a refused read throws, so a test that expects a readable file cannot go on
// with an empty text by mistake.
std::string Read(const std::filesystem::path& path) {
    return ReadConfigText(path).value();
}

void Write(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // when the function returns. Binary mode keeps line ends and NUL bytes as given.
    std::ofstream(path, std::ios::binary) << text;
}

// `text` as a UTF-16 file with its byte-order mark.
QByteArray Utf16(const QString& text, bool bigEndian = false) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    // Works on 16-bit units, not on characters. A character beyond 0xFFFF becomes two units, and
    // half a pair on its own is written as it stands, which the surrogate rows rely on. For
    // example U+20AC becomes AC 20, or 20 AC when big-endian.
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The byte-order mark `bytes` begin with; empty when they begin with none.
QByteArray LeadingMark(const std::string& bytes) {
    for (const char* mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        if (bytes.starts_with(mark))
            return mark;
    }
    return {};
}

// A set makes the comparison independent of the order in which the directory lists its entries,
// which is not specified.
std::set<std::string> Entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The inode number tells the two ways of saving apart: a file written in place keeps it, while one
// replaced by a new file gets another.
ino_t Inode(const std::filesystem::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_ino;
}

// Runs `save` in a child; as root the child runs as nobody, whom permissions bind. Returns the
// child's exit code.
template <typename Save>
int RunAsOtherUser(Save save) {
    const pid_t child = fork();
    if (child == 0) {
        // The group has to go first, because once the user is no longer root the process may not
        // change its group. Exit code 100 marks a failed switch, so it is not taken for a result
        // of save.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        // _exit skips destructors and exit handlers. A normal return would let the child carry on
        // with the test and remove the temporary folder that the parent still uses.
        _exit(save());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and is reported as 101, which no caller expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

bool WriteText(const char* path, const std::string& text) {
    std::ofstream file(path);
    // The flush is part of the tested expression because the kernel accepts or rejects the text
    // only when it is written. Without it a refused map would look like a success.
    return static_cast<bool>(file << text << std::flush);
}

// In a mount namespace of its own (a user namespace too when not root), so nothing outside sees
// it and it goes with the process.
bool MountPrivateTmpfs(const std::filesystem::path& at, const std::string& options) {
    // Both ids are taken before unshare. In a new user namespace without a map yet, the process
    // would see the overflow id instead of its own.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        // The order matters: an unprivileged process may write gid_map only after setgroups has
        // been denied. Each map line gives the id inside, the id outside and a length, so "0 1000
        // 1" makes user 1000 root in the namespace, which allows the mount below.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Mounts are often shared between namespaces by default. Making the whole tree private first
    // keeps the tmpfs from spreading to the rest of the system.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

int OpenDescriptors() {
    int count = 0;
    // Listing the folder opens a descriptor that is counted too. Each call includes that extra
    // one, so two results can still be compared.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Lets any user reach and read the temporary folder.
void OpenToOthers(const QTemporaryDir& dir) {
    // QTemporaryDir creates its folder for the owner only, so a child running as nobody could not
    // even reach the files inside.
    chmod(dir.path().toLocal8Bit().constData(), 0755);
}

}  // namespace

class TestConfigFile : public QObject {
    Q_OBJECT

private slots:
    void numberConversion_data();
    void numberConversion();
    void lookups_data();
    void lookups();
    void newFileLayout();
    void editsKeepEveryOtherLine_data();
    void editsKeepEveryOtherLine();
    void replaceFile();
    void savedThroughLinks_data();
    void savedThroughLinks();
    void concurrentSavesAllSucceed_data();
    void concurrentSavesAllSucceed();
    void privateProfileFiles_data();
    void privateProfileFiles();
    void readSwitchSettings();
    void saveRoundTrip_data();
    void saveRoundTrip();
    void namesRelativeToTheWorkingFolder_data();
    void namesRelativeToTheWorkingFolder();
    void descriptorsClosed();
    void fullFileSystem_data();
    void fullFileSystem();
    void permissions_data();
    void permissions();
    void ownerKept();
    void killedSaveLeavesNoTemporaryFiles();
    void valuesCutAt511Characters();
    void selectedAsOpenConfigSelects_data();
    void selectedAsOpenConfigSelects();
};

void TestConfigFile::numberConversion_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("number");
    QTest::newRow("plain") << "12" << 12;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("leading blanks") << " \t 3" << 3;
    QTest::newRow("digits then text") << "12abc" << 12;
    QTest::newRow("no digits") << "abc" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("blank after sign") << "- 3" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("largest") << "2147483647" << INT_MAX;
    QTest::newRow("smallest") << "-2147483648" << INT_MIN;
    // Numbers beyond the range of int stop at its ends instead of wrapping round, so twenty nines
    // read as INT_MAX.
    QTest::newRow("beyond 32 bits") << "99999999999999999999" << INT_MAX;
    QTest::newRow("beyond 32 bits, negative") << "-2147483649" << INT_MIN;
    // Reading stops at the first character that is not a decimal digit, so only the 0 before the x
    // counts.
    QTest::newRow("hex is not read") << "0x10" << 0;
    QTest::newRow("form feed and vertical tab before") << "\f\v\t 4" << 4;
}

void TestConfigFile::numberConversion() {
    QFETCH(QString, value);
    QFETCH(int, number);
    const IniFile file("[switch_0]\nmode=" + value.toStdString() + "\n");
    QCOMPARE(ReadConfigInt(file, "switch_0", "mode"), number);
}

void TestConfigFile::lookups_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("mode");   // switch_1 mode
    QTest::addColumn<int>("scene");  // switch_1 scene
    QTest::newRow("missing file or section") << QByteArray() << 0 << 0;
    QTest::newRow("crlf") << QByteArray(
                                 "[switch_0]\r\nmode=1\r\n[switch_1]\r\nmode=3\r\nscene=7\r\n")
                          << 3 << 7;
    QTest::newRow("odd spacing and case")
        << QByteArray("  [ SWITCH_1 ]  \n  Mode  =  4  \n\tSCENE\t=\t-1\t\n") << 4 << -1;
    QTest::newRow("first of equal keys wins")
        << QByteArray("[switch_1]\nmode=2\nmode=4\nscene=1\n") << 2 << 1;
    // The second section of the same name is ignored as a whole. Its scene=5 is not used to fill
    // the gap in the first, so scene reads 0.
    QTest::newRow("first of equal sections wins")
        << QByteArray("[switch_1]\nmode=2\n[switch_1]\nmode=4\nscene=5\n") << 2 << 0;
    QTest::newRow("keys of other sections and comments")
        << QByteArray("mode=9\n[switch_0]\nscene=4\n[switch_1]\n;mode=3\n# x\nmode=1") << 1 << 0;
    // The 511 digits that remain are still far beyond int, hence INT_MAX. The scene key checks
    // that the rest of the long line is not mistaken for a new one.
    QTest::newRow("value of 600 characters is cut to 511")
        << QByteArray("[switch_1]\nmode=" + QByteArray(600, '1') + "\nscene=2\n") << INT_MAX << 2;
    // The length is given because the text holds NUL bytes, at which a plain literal would end.
    // The literal is split after \x00 because the 3 would otherwise be read as part of the hex
    // escape. The mode value starts with NUL and so reads 0, while scene reads 2 and ignores the
    // byte after it.
    QTest::newRow("NUL bytes and binary") << QByteArray(
                                                 "\x00\xff\n[switch_1]\nmode=\x00"
                                                 "3\nscene=2\xfe\n",
                                                 31)
                                          << 0 << 2;
    QTest::newRow("no line end at all") << QByteArray("[switch_1]") << 0 << 0;
}

void TestConfigFile::lookups() {
    QFETCH(QByteArray, text);
    QFETCH(int, mode);
    QFETCH(int, scene);
    const IniFile file(text.toStdString());
    QCOMPARE(ReadConfigInt(file, "switch_1", "mode"), mode);
    QCOMPARE(ReadConfigInt(file, "switch_1", "scene"), scene);

    IniFile longValue("[s]\nk=" + std::string(600, 'x') + "\n");
    QCOMPARE(longValue.Value("s", "k")->size(), IniFile::MaxValueLength);
}

void TestConfigFile::newFileLayout() {
    IniFile file;
    // The fields are mode, scene, address kind, device and group, while the file lists
    // address_type, address, group, dapc_cmd, mode and scene. Distinct numbers such as 4, 3, 1 and
    // 12 make a mix-up of the two orders visible.
    WriteSwitchSettings(file, "switch_0", SwitchSettings{4, 3, 1, 12, 0});
    WriteSwitchSettings(file, "switch_1", SwitchSettings{3, 7, 2, 0, 5});
    QCOMPARE(QString::fromStdString(file.Text()),
             QString("[switch_0]\naddress_type=1\naddress=12\ngroup=0\ndapc_cmd=0\nmode=4\n"
                     "scene=3\n[switch_1]\naddress_type=2\naddress=0\ngroup=5\ndapc_cmd=0\n"
                     "mode=3\nscene=7\n"));
}

void TestConfigFile::editsKeepEveryOtherLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Names match without regard to case, and only the value changes: key spelling, blanks around
    // the equals sign and trailing blanks stay. The mode in [other] must not be touched.
    QTest::newRow("existing key keeps its line and spacing")
        << QByteArray("; comment\n[Switch_0]\r\nMODE = 2  \r\nfoo=bar\r\n[other]\r\nmode=1\r\n")
        << QByteArray("; comment\n[Switch_0]\r\nMODE = 5  \r\nfoo=bar\r\n[other]\r\nmode=1\r\n");
    // The new key goes in before the blank line that separates the sections, not after it, and
    // takes over the CR LF ending of its neighbours.
    QTest::newRow("missing key goes after the section's last line, crlf kept")
        << QByteArray("[switch_0]\r\nscene=1\r\n\r\n[switch_1]\r\nmode=0\r\n")
        << QByteArray("[switch_0]\r\nscene=1\r\nmode=5\r\n\r\n[switch_1]\r\nmode=0\r\n");
    // The last line first gets the line end it lacked. Otherwise the new header would be glued to
    // k=v.
    QTest::newRow("missing section is appended after a last line without line end")
        << QByteArray("[x]\nk=v") << QByteArray("[x]\nk=v\n[switch_0]\nmode=5\n");
    QTest::newRow("empty value") << QByteArray("[switch_0]\nmode=\n")
                                 << QByteArray("[switch_0]\nmode=5\n");
    QTest::newRow("section at the end without line end")
        << QByteArray("[switch_0]") << QByteArray("[switch_0]\nmode=5\n");
}

void TestConfigFile::editsKeepEveryOtherLine() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    IniFile file(before.toStdString());
    WriteConfigInt(file, "switch_0", "mode", 5);
    QCOMPARE(QByteArray::fromStdString(file.Text()), after);
    QCOMPARE(ReadConfigInt(file, "switch_0", "mode"), 5);
}

void TestConfigFile::replaceFile() {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    SaveError error;

    // A new file, then a replacement; no temporary file is left behind.
    QVERIFY(ReplaceConfigFile(folder / "a.cfg", "one", error));
    QVERIFY(ReplaceConfigFile(folder / "a.cfg", "two", error));
    QCOMPARE(Read(folder / "a.cfg"), std::string("two"));
    // One entry means that neither of the two saves left its working file next to a.cfg.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // Through a link the target is replaced and the link stays.
    std::filesystem::create_symlink(folder / "a.cfg", folder / "link.cfg");
    QVERIFY(ReplaceConfigFile(folder / "link.cfg", "three", error));
    QVERIFY(std::filesystem::is_symlink(folder / "link.cfg"));
    QCOMPARE(Read(folder / "a.cfg"), std::string("three"));

    // Failures leave everything as it was and say why.
    QVERIFY(!ReplaceConfigFile(folder / "missing" / "b.cfg", "x", error));
    QCOMPARE(error.reason, SaveFailure::FolderMissing);
    std::filesystem::create_directory(folder / "dir.cfg");
    QVERIFY(!ReplaceConfigFile(folder / "dir.cfg", "x", error));
    QCOMPARE(error.reason, SaveFailure::NotRegularFile);
    QVERIFY(std::filesystem::is_directory(folder / "dir.cfg"));
    // A pipe with no reader or writer can block whoever opens it, so the save has to recognise it
    // and refuse rather than wait.
    QVERIFY(mkfifo((folder / "fifo.cfg").c_str(), 0600) == 0);
    QVERIFY(!ReplaceConfigFile(folder / "fifo.cfg", "x", error));
    QVERIFY(std::filesystem::is_fifo(folder / "fifo.cfg"));
    // The four entries are a.cfg, link.cfg, dir.cfg and fifo.cfg, so the refused saves added
    // nothing to the folder.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder), {}), 4);

    // Reading: missing is empty; a folder or a pipe is not read (a pipe would block).
    QCOMPARE(ReadConfigText(folder / "none.cfg"), std::optional<std::string>(""));
    QCOMPARE(ReadConfigText(folder / "dir.cfg"), std::nullopt);
    QCOMPARE(ReadConfigText(folder / "fifo.cfg"), std::nullopt);
    // A device file never reaches an end. Reading it like a normal file would go on without limit,
    // so it is refused by its type.
    QCOMPARE(ReadConfigText("/dev/zero"), std::nullopt);
    // The explicit length keeps the NUL in the string, and the size of 3 then shows that reading
    // does not stop at it.
    Write(folder / "nul.cfg", std::string("a\0b", 3));
    QCOMPARE(ReadConfigText(folder / "nul.cfg")->size(), 3u);
}

// A link stays a link, whether its file exists or not; the file it points to gets the content.
void TestConfigFile::savedThroughLinks_data() {
    QTest::addColumn<QStringList>("links");  // "NAME>TARGET": NAME links to TARGET; saved: first
    QTest::addColumn<QString>("written");    // the file that gets the content; empty: refused
    QTest::newRow("to an existing file") << QStringList{"l.cfg>t.cfg", "t.cfg"} << "t.cfg";
    QTest::newRow("dangling") << QStringList{"l.cfg>t.cfg"} << "t.cfg";
    QTest::newRow("dangling into a folder")
        << QStringList{"l.cfg>sub/t.cfg", "sub/"} << "sub/t.cfg";
    // /ABS is replaced by the temporary folder's path when the test runs, as that path is not
    // known when the table is written.
    QTest::newRow("dangling, absolute") << QStringList{"l.cfg>/ABS/t.cfg"} << "t.cfg";
    QTest::newRow("chain ending dangling") << QStringList{"l.cfg>m.cfg", "m.cfg>t.cfg"} << "t.cfg";
    QTest::newRow("into a missing folder") << QStringList{"l.cfg>none/t.cfg"} << "";
    QTest::newRow("loop") << QStringList{"l.cfg>m.cfg", "m.cfg>l.cfg"} << "";
}

void TestConfigFile::savedThroughLinks() {
    QFETCH(QStringList, links);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // The form of an entry says what to create: a trailing slash means a folder, no > a file
    // holding "old", anything else a link. A link may come before its target in the list, because
    // creating it does not check that the target exists.
    for (QString link : links) {
        link.replace(QStringLiteral("/ABS"), dir.path());
        const auto name = folder / link.section(QLatin1Char('>'), 0, 0).toStdString();
        if (link.endsWith(QLatin1Char('/'))) {
            std::filesystem::create_directory(name);
        } else if (!link.contains(QLatin1Char('>'))) {
            Write(name, "old");
        } else {
            std::filesystem::create_symlink(link.section(QLatin1Char('>'), 1).toStdString(), name);
        }
    }
    SaveError error;
    const bool saved = ReplaceConfigFile(folder / "l.cfg", "new", error);
    QCOMPARE(saved, !written.isEmpty());
    // Checked for refused saves as well: a loop or a link into a missing folder must not be
    // swapped for a regular file.
    QVERIFY(std::filesystem::is_symlink(folder / "l.cfg"));
    if (saved) {
        QCOMPARE(Read(folder / written.toStdString()), std::string("new"));
    }
}

// Saves of one file from several processes at once all succeed, and one of them is what stays.
void TestConfigFile::concurrentSavesAllSucceed_data() {
    QTest::addColumn<int>("processes");
    QTest::addColumn<int>("size");
    QTest::newRow("two, small") << 2 << 16;
    QTest::newRow("four, large") << 4 << 100000;
}

void TestConfigFile::concurrentSavesAllSucceed() {
    QFETCH(int, processes);
    QFETCH(int, size);
    QTemporaryDir dir;
    const std::filesystem::path path = dir.path().toStdString() + "/shared.cfg";
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // Each process writes one letter of its own, 'a', 'b' and so on, so a file mixed from
            // two saves would hold more than one letter.
            const std::string content(static_cast<std::size_t>(size), static_cast<char>('a' + i));
            SaveError error;
            // Many saves in a row make it likely that the processes overlap. A single save each
            // could finish before the next child has started.
            for (int save = 0; save < 200; ++save) {
                if (!ReplaceConfigFile(path, content, error)) {
                    _exit(1);
                }
            }
            _exit(0);
        }
        children.push_back(child);
    }
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        // Adds one for a child that crashed as well as for one whose save was refused, as either
        // breaks the promise that all saves succeed.
        failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    QCOMPARE(failed, 0);
    const std::string kept = Read(path);
    QCOMPARE(kept.size(), static_cast<std::size_t>(size));
    // The right size alone could still hide a mixture. Every byte must equal the first one, so the
    // content comes from one save.
    QCOMPARE(std::count(kept.begin(), kept.end(), kept.front()), static_cast<long>(size));
}

void TestConfigFile::privateProfileFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("read");          // switch_1 mode
    QTest::addColumn<QByteArray>("saved");  // after switch_1 mode is set to 2
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[switch_1]\r\nmode=4\r\nscene=1\r\n")
                                << 4
                                << QByteArray("\xEF\xBB\xBF[switch_1]\r\nmode=2\r\nscene=1\r\n");
    QTest::newRow("UTF-8 mark, key missing")
        << QByteArray("\xEF\xBB\xBF[switch_1]\nscene=1\n") << 0
        << QByteArray("\xEF\xBB\xBF[switch_1]\nscene=1\nmode=2\n");
    // Holds characters of two, three and four bytes in UTF-8, the last of them a surrogate pair in
    // UTF-16, so that a faulty conversion of an untouched line shows up in the saved bytes.
    const QString other = QString::fromUtf8("; Gr\u00FC\u00DFe \u20AC \U0001F600\r\n");
    QTest::newRow("UTF-16 LE") << Utf16(other + "[switch_1]\r\nmode=4\r\nscene=1\r\n") << 4
                               << Utf16(other + "[switch_1]\r\nmode=2\r\nscene=1\r\n");
    QTest::newRow("UTF-16 BE, key missing")
        << Utf16(other + "[switch_1]\r\nscene=1\r\n", true) << 0
        << Utf16(other + "[switch_1]\r\nscene=1\r\nmode=2\r\n", true);
    QTest::newRow("UTF-16 LE, section missing")
        << Utf16("[other]\r\nk=v") << 0 << Utf16("[other]\r\nk=v\r\n[switch_1]\r\nmode=2\r\n");
    // Halves of a surrogate pair on their own are not valid text, and a strict conversion would
    // drop or replace them. They must come back out unchanged.
    const QString lone = QString("; ") + QChar(0xD800) + "x" + QChar(0xDC00) + "\n";
    QTest::newRow("UTF-16, lone surrogates kept") << Utf16(lone + "[switch_1]\nmode=3\n", true) << 3
                                                  << Utf16(lone + "[switch_1]\nmode=2\n", true);
    // The extra byte does not fill a 16-bit unit and so belongs to no character. It is kept at the
    // very end of the file.
    QTest::newRow("UTF-16, odd last byte kept")
        << Utf16("[switch_1]\nmode=3\n") + 'x' << 3 << Utf16("[switch_1]\nmode=2\n") + 'x';
    QTest::newRow("leading form feed")
        << QByteArray("[switch_1]\nmode=\f3\n") << 3 << QByteArray("[switch_1]\nmode=2\n");
    // Leading blanks, the vertical tab included, give way to the new value, while the blank after
    // it stays: "\v 7 " becomes "2 ".
    QTest::newRow("leading vertical tab")
        << QByteArray("[switch_1]\nmode=\v 7 \n") << 7 << QByteArray("[switch_1]\nmode=2 \n");
    QTest::newRow("double quotes")
        << QByteArray("[switch_1]\nmode=\"4\"\n") << 4 << QByteArray("[switch_1]\nmode=2\n");
    // Quotes are part of the old value, so writing a number removes them. The blanks around the
    // equals sign and at the end of the line remain.
    QTest::newRow("single quotes")
        << QByteArray("[switch_1]\nmode = '3' \n") << 3 << QByteArray("[switch_1]\nmode = 2 \n");
    QTest::newRow("quotes that do not match")
        << QByteArray("[switch_1]\nmode=\"4'\n") << 0 << QByteArray("[switch_1]\nmode=2\n");
    // Without the closing bracket the line opens no section, so mode=4 does not belong to switch_1
    // and reads 0. The line is left alone and a proper section is added at the end.
    QTest::newRow("header without ]")
        << QByteArray("[switch_0]\nmode=1\n[switch_1\nmode=4\n") << 0
        << QByteArray("[switch_0]\nmode=1\n[switch_1\nmode=4\n[switch_1]\nmode=2\n");
    // A bare key reads 0 but still counts as the key's line. Writing completes it in place and
    // does not add a second mode line.
    QTest::newRow("key without =") << QByteArray("[switch_1]\nmode\nscene=1\n") << 0
                                   << QByteArray("[switch_1]\nmode=2\nscene=1\n");
    QTest::newRow("lone CR line ends")
        << QByteArray("[switch_0]\rmode=1\r[switch_1]\rmode=4\r") << 4
        << QByteArray("[switch_0]\rmode=1\r[switch_1]\rmode=2\r");
    QTest::newRow("lone CR line ends, key missing")
        << QByteArray("[switch_1]\rscene=1\r[x]\r") << 0
        << QByteArray("[switch_1]\rscene=1\rmode=2\r[x]\r");
    // The header keeps its lone CR, while the line added after it takes the CR LF used by the rest
    // of the file.
    QTest::newRow("CR LF file whose last line ends in a lone CR")
        << QByteArray("[switch_0]\r\nmode=1\r\n[switch_1]\r") << 0
        << QByteArray("[switch_0]\r\nmode=1\r\n[switch_1]\rmode=2\r\n");
    QTest::newRow("LF file stays LF")
        << QByteArray("[switch_1]\nscene=1") << 0 << QByteArray("[switch_1]\nscene=1\nmode=2\n");
}

void TestConfigFile::privateProfileFiles() {
    QFETCH(QByteArray, file);
    QFETCH(int, read);
    QFETCH(QByteArray, saved);
    IniFile ini(file.toStdString());
    QCOMPARE(ReadConfigInt(ini, "switch_1", "mode"), read);
    WriteConfigInt(ini, "switch_1", "mode", 2);
    // Content gives the bytes for the file with encoding and mark, unlike Text, which is plain
    // text without the mark. Comparing it covers the whole way back to the original encoding.
    QCOMPARE(QByteArray::fromStdString(ini.Content()), saved);

    // Read back from the saved bytes, and saving the same again changes nothing.
    IniFile again(saved.toStdString());
    QCOMPARE(ReadConfigInt(again, "switch_1", "mode"), 2);
    WriteConfigInt(again, "switch_1", "mode", 2);
    QCOMPARE(QByteArray::fromStdString(again.Content()), saved);
}

void TestConfigFile::readSwitchSettings() {
    // Raw values, out-of-range ones included; keys of the other section and dapc_cmd play no
    // part; a missing key reads 0.
    const IniFile file(
        "[switch_0]\nmode=9\n[switch_1]\r\naddress_type=7\r\naddress=-3\r\ndapc_cmd=5\r\n"
        "mode='4'\r\nscene=15\r\n[switch_2]\ngroup=3\n");
    // The order is mode, scene, address kind, device, group. The quoted '4' reads as 4, and group
    // stays 0 because group=3 stands under switch_2. Values such as 7 and -3 are not cut to a
    // range at this stage.
    QCOMPARE(ReadSwitchSettings(file, "switch_1"), (SwitchSettings{4, 15, 7, -3, 0}));
    QCOMPARE(ReadSwitchSettings(file, "switch_0"), (SwitchSettings{9, 0, 0, 0, 0}));
    QCOMPARE(ReadSwitchSettings(IniFile(), "switch_0"), (SwitchSettings{0, 0, 0, 0, 0}));
}

void TestConfigFile::saveRoundTrip_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("mark");  // the saved file's byte-order mark
    const QString text =
        QString::fromUtf8("; \u00C4nderung \U0001F600\r\n[switch_1]\r\nmode=1\r\n");
    QTest::newRow("no file") << QByteArray() << QByteArray();
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" + text.toUtf8() << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("UTF-16 LE") << Utf16(text) << QByteArray("\xFF\xFE");
    QTest::newRow("UTF-16 BE") << Utf16(text, true) << QByteArray("\xFE\xFF");
    // The last header has no closing bracket, so saving has to add a section of its own and the
    // values must still read back.
    QTest::newRow("CR LF ending in a lone CR")
        << QByteArray("[switch_0]\r\nmode=1\r\n[switch_1\r") << QByteArray();
}

void TestConfigFile::saveRoundTrip() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, mark);
    QTemporaryDir dir;
    const std::filesystem::path path = dir.path().toStdString() + "/a.cfg";
    // The first row leaves the path without a file, so the save also has to work when there is
    // nothing to read.
    if (!before.isEmpty())
        Write(path, before.toStdString());
    const GatewayConfig config{SwitchSettings{5, 14, 1, 63, 2}, SwitchSettings{3, 7, 2, 0, 15}};
    SaveError error;
    QVERIFY(SaveConfigFile(path, config, error));
    const std::string saved = Read(path);
    const IniFile file(saved);
    QCOMPARE(LeadingMark(saved), mark);
    QCOMPARE(ReadSwitchSettings(file, "switch_0"), config.function1);
    QCOMPARE(ReadSwitchSettings(file, "switch_1"), config.function2);
    // The line with the accented letter and the emoji, and the section header after it, must still
    // come first. The missing switch_0 section may therefore not be put in front of them.
    if (!mark.isEmpty())
        QVERIFY(file.Text().starts_with("; \u00C4nderung \U0001F600\r\n[switch_1]\r\n"));
    // Saving the same settings a second time must give the same bytes. A save that added a key, a
    // mark or a line end on each run would show here.
    QVERIFY(SaveConfigFile(path, config, error));
    QCOMPARE(Read(path), saved);
}

void TestConfigFile::namesRelativeToTheWorkingFolder_data() {
    // The rows come from a shared helper, which has to provide the columns workingFolder, name and
    // saved that are fetched below.
    AddRelativeNameRows();
}

void TestConfigFile::namesRelativeToTheWorkingFolder() {
    QFETCH(QString, workingFolder);
    QFETCH(QString, name);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    std::filesystem::create_directory(folder / "sub");
    // The working folder belongs to the whole process, so it is noted here and set back before the
    // first check. A failing check returns at once and would otherwise leave later tests inside a
    // folder that is being deleted.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder / workingFolder.toStdString());
    const GatewayConfig config{SwitchSettings{5, 14, 1, 63, 2}, SwitchSettings{3, 7, 2, 0, 15}};
    SaveError created, replaced;
    // Once into a new file, once over the existing one.
    const bool first = SaveConfigFile(name.toStdString(), config, created);
    const bool second = SaveConfigFile(name.toStdString(), config, replaced);
    const auto readBack = ReadConfigText(name.toStdString());
    std::filesystem::current_path(before);
    QVERIFY2(first, created.message.c_str());
    QVERIFY2(second, replaced.message.c_str());
    // Read through the full path, this shows in which folder the relative name really ended up,
    // not just that the same name can be read again.
    const std::string text = Read(folder / saved.toStdString());
    QCOMPARE(ReadSwitchSettings(IniFile(text), "switch_1"), config.function2);
    QCOMPARE(readBack, std::optional(text));
}

// Every read and save gives back each descriptor it opened, when it fails too.
void TestConfigFile::descriptorsClosed() {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const std::filesystem::path path = folder / "a.cfg";
    Write(path, "[switch_0]\nmode=1\n");
    // The count is taken after the file has been written and closed. Each call below has to bring
    // it back to this number, whether it succeeds, replaces, creates or is refused.
    const int before = OpenDescriptors();
    QVERIFY(ReadConfigText(path).has_value());
    QCOMPARE(OpenDescriptors(), before);
    QVERIFY(!ReadConfigText(folder).has_value());
    QCOMPARE(OpenDescriptors(), before);
    SaveError error;
    QVERIFY(SaveConfigFile(path, GatewayConfig{}, error));
    QCOMPARE(OpenDescriptors(), before);
    QVERIFY(SaveConfigFile(folder / "b.cfg", GatewayConfig{}, error));
    QCOMPARE(OpenDescriptors(), before);
    QVERIFY(!SaveConfigFile(folder / "missing" / "c.cfg", GatewayConfig{}, error));
    QCOMPARE(OpenDescriptors(), before);
}

void TestConfigFile::fullFileSystem_data() {
    QTest::addColumn<QString>("options");  // of the small tmpfs
    QTest::addColumn<bool>("fill");        // its blocks taken before the save
    QTest::newRow("no block left") << "size=16k" << true;
    // The root folder of the tmpfs uses up the single inode, so creating any file fails although
    // blocks are free.
    QTest::newRow("no file entry left") << "size=64k,nr_inodes=1" << false;
}

// A save into a full file system says so, not just that something went wrong.
void TestConfigFile::fullFileSystem() {
    QFETCH(QString, options);
    QFETCH(bool, fill);
    // Stays apart from 0 for the expected failure, 1 for a save that went through, and the codes
    // from 10 upwards that carry another failure reason.
    constexpr int CannotMount = 77;
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // The new namespaces apply to the process that asks for them, so a child takes them on and the
    // test program keeps its own view of the file system.
    const pid_t child = fork();
    if (child == 0) {
        if (!MountPrivateTmpfs(folder, options.toStdString()))
            _exit(CannotMount);
        if (fill) {
            const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'x');
            // Writes until the kernel accepts no more, which leaves no block for the save. A
            // filler that cannot be opened gives a negative descriptor and skips the loop.
            while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
            }
        }
        SaveError error;
        if (SaveConfigFile(folder / "a.cfg", GatewayConfig{}, error))
            _exit(1);
        _exit(error.reason == SaveFailure::DiskFull ? 0 : 10 + static_cast<int>(error.reason));
    }
    int status = 0;
    waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status));
    // Without the right to mount there is nothing to test, so the row is skipped. A failure here
    // would blame the save for a limit of the machine.
    if (WEXITSTATUS(status) == CannotMount)
        QSKIP("no small file system can be mounted here (needs root or user namespaces)");
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestConfigFile::permissions_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("both writable: replaced") << 0777 << 0666 << true << false;
    // The folder's permission alone would allow the file to be swapped for a new one. The save
    // respects the file's own read-only mode and refuses.
    QTest::newRow("read-only file in a writable folder: refused") << 0777 << 0444 << false << false;
    // No new file can be created next to this one, so the only way left is to write over the
    // content, which keeps the inode.
    QTest::newRow("writable file in a read-only folder: in place") << 0555 << 0666 << true << true;
    QTest::newRow("both read-only: refused") << 0555 << 0444 << false << false;
}

void TestConfigFile::permissions() {
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, saved);
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    OpenToOthers(dir);
    const std::filesystem::path folder = dir.path().toStdString() + "/f";
    const std::filesystem::path path = folder / "a.cfg";
    std::filesystem::create_directory(folder);
    // Longer than the text saved over it, so an in-place save that did not shorten the file would
    // leave old lines at the end.
    Write(path, "[switch_0]\nmode=1\nscene=1\nmore=text that is longer than the new one\n");
    const std::string before = Read(path);
    const ino_t inode = Inode(path);
    // Set with chmod after creation, because the mode a new file gets is reduced by the umask.
    chmod(path.c_str(), fileMode);
    chmod(folder.c_str(), folderMode);
    const int result = RunAsOtherUser([&] {
        SaveError error;
        if (ReplaceConfigFile(path, "[switch_0]\nmode=2\n", error))
            return 0;
        return error.reason == SaveFailure::PermissionDenied ? 1 : 2;
    });
    // Made writable again before the first check, since a failing check returns early and the
    // temporary folder could then not be emptied.
    chmod(folder.c_str(), 0755);
    // Only 1 counts as a proper refusal. A save that failed for another reason gives 2, and the
    // helper's own 100 and 101 do not match either.
    QCOMPARE(result, saved ? 0 : 1);
    QCOMPARE(Read(path), saved ? std::string("[switch_0]\nmode=2\n") : before);
    // The inode may change only when the file was replaced. With 0777 and 0666 it has to differ,
    // in the other three rows it has to stay.
    QCOMPARE(Inode(path) == inode, inPlace || !saved);
    QCOMPARE(Entries(folder), std::set<std::string>{"a.cfg"});
    struct stat status {};
    stat(path.c_str(), &status);
    // The mask removes the file type and leaves the permission bits. They must match even after a
    // replacement, so the new file took over the old one's mode.
    QCOMPARE(int(status.st_mode & 07777), fileMode);
}

void TestConfigFile::ownerKept() {
    if (geteuid() != 0)
        QSKIP("only root may save over another user's file and keep its owner");
    QTemporaryDir dir;
    const std::filesystem::path path = dir.path().toStdString() + "/a.cfg";
    Write(path, "[switch_0]\nmode=1\n");
    // User and group 65534 differ from root, which runs this test. A replacement that kept its
    // creator's ids would belong to 0 and fail below.
    QVERIFY(chown(path.c_str(), 65534, 65534) == 0);
    QVERIFY(chmod(path.c_str(), 0640) == 0);
    const ino_t inode = Inode(path);
    SaveError error;
    QVERIFY(ReplaceConfigFile(path, "[switch_0]\nmode=2\n", error));
    struct stat status {};
    QVERIFY(stat(path.c_str(), &status) == 0);
    QVERIFY(status.st_ino != inode);  // replaced, not written over
    QCOMPARE(status.st_uid, uid_t(65534));
    QCOMPARE(status.st_gid, gid_t(65534));
    QCOMPARE(int(status.st_mode & 07777), 0640);
}

void TestConfigFile::killedSaveLeavesNoTemporaryFiles() {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const std::filesystem::path path = folder / "a.cfg";
    // One mebibyte takes long enough to write that a kill has a fair chance of landing in the
    // middle of a save.
    const std::string first(1 << 20, 'a');
    const std::string second(1 << 20, 'b');
    Write(path, first);
    // What a killed save left under the fixed name is taken over by the next save.
    Write(SavingFileName(path), "[switch_0]\nmo");
    SaveError error;
    QVERIFY(ReplaceConfigFile(path, first, error));
    QCOMPARE(Entries(folder), std::set<std::string>{"a.cfg"});

    // A fixed seed repeats the same series of delays on each run, although the moment at which a
    // kill strikes still depends on the scheduler.
    std::mt19937 random(11);
    // The loop variable hides the function of the same name, which is why the call below is
    // written with a leading ::.
    for (int kill = 0; kill < 150; ++kill) {
        const pid_t child = fork();
        if (child == 0) {
            // The child saves the two contents in turn without end and never returns from this
            // block. Only the signal stops it.
            SaveError error;
            for (int save = 0;; ++save)
                ReplaceConfigFile(path, save % 2 ? first : second, error);
        }
        // Waits between 0 and 20 milliseconds, so kills fall before the first save, inside one or
        // between two.
        usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // At most the one fixed name is left, and the file is one whole content or the other.
    auto entries = Entries(folder);
    // Erasing a name that is not in the set does nothing, so both outcomes of the last kill pass.
    // Any other leftover name still fails the comparison.
    entries.erase(SavingFileName(path).filename().string());
    QCOMPARE(entries, std::set<std::string>{"a.cfg"});
    const std::string content = Read(path);
    QVERIFY(content == first || content == second);
    // One undisturbed save has to clear away whatever the last kill left, so leftovers do not pile
    // up.
    QVERIFY(ReplaceConfigFile(path, first, error));
    QCOMPARE(Entries(folder), std::set<std::string>{"a.cfg"});
}

void TestConfigFile::valuesCutAt511Characters() {
    for (const auto& [length, kept] : {std::pair{510u, 510u}, std::pair{511u, 511u},
                                       std::pair{512u, 511u}, std::pair{600u, 511u}}) {
        // The 9 at the end shows whether the last character survived. With 511 characters it is
        // kept; with 512 the value ends after 511 sevens and the 9 is gone.
        const std::string value = std::string(length - 1, '7') + "9";
        const IniFile file("[s]\nk=" + value + "\n");
        QCOMPARE(file.Value("s", "k"), std::optional<std::string>(value.substr(0, kept)));
    }
}

void TestConfigFile::selectedAsOpenConfigSelects_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<QList<int>>("raw");       // kind, device, group, mode, scene
    QTest::addColumn<QList<int>>("selected");  // the same fields
    QTest::newRow("in range") << 1 << QList<int>{1, 12, 0, 4, 3} << QList<int>{1, 12, 0, 4, 3};
    // The highest values accepted are kind 2, device 63 and group 15. The next row goes one past
    // each of them and gets -1, meaning no selection.
    QTest::newRow("last entries") << 1 << QList<int>{2, 63, 15, 4, 15}
                                  << QList<int>{2, 63, 15, 4, 15};
    QTest::newRow("past the lists")
        << 1 << QList<int>{3, 64, 16, 7, 0} << QList<int>{-1, -1, -1, -1, -1};
    QTest::newRow("negative") << 1 << QList<int>{-1, -5, -2, -1, -1}
                              << QList<int>{-1, -1, -1, -1, -1};
    // Mode 5 of function 1 offers scenes 0 to 14, so 15 is dropped, although mode 4 in the row for
    // the last entries accepts it.
    QTest::newRow("jump list ends at index 14")
        << 1 << QList<int>{0, 0, 0, 5, 15} << QList<int>{0, 0, 0, 5, -1};
    QTest::newRow("no scene without a scene mode")
        << 1 << QList<int>{0, 0, 0, 2, 3} << QList<int>{0, 0, 0, 2, -1};
    // Mode 5 exists for function 1 but not for function 2. Without a mode there is no scene
    // either, so scene 0 turns into -1 as well.
    QTest::newRow("function 2 list is shorter")
        << 2 << QList<int>{0, 0, 0, 5, 0} << QList<int>{0, 0, 0, -1, -1};
    // The same mode index means different things in the two functions: 2 takes a scene in function
    // 2 but not in function 1, as the row above on scene modes shows.
    QTest::newRow("function 2 go to scene")
        << 2 << QList<int>{0, 0, 0, 2, 15} << QList<int>{0, 0, 0, 2, 15};
    QTest::newRow("function 2 jump")
        << 2 << QList<int>{0, 0, 0, 3, 15} << QList<int>{0, 0, 0, 3, -1};
}

void TestConfigFile::selectedAsOpenConfigSelects() {
    QFETCH(int, function);
    QFETCH(QList<int>, raw);
    QFETCH(QList<int>, selected);
    const std::string section = function == 1 ? "switch_0" : "switch_1";
    IniFile file;
    // The table lists kind, device, group, mode and scene, while the structure starts with mode
    // and scene, hence the changed order of indexes.
    WriteSwitchSettings(file, section, {raw[3], raw[4], raw[0], raw[1], raw[2]});
    // Raw values turn into valid selections in this step. Reading the section with
    // ReadSwitchSettings alone would give back 64 or -5 unchanged.
    const GatewayConfig config = LoadGatewayConfig(file);
    const SwitchSettings& s = function == 1 ? config.function1 : config.function2;
    QCOMPARE((QList<int>{s.addressKind, s.deviceIndex, s.groupIndex, s.modeIndex, s.sceneIndex}),
             selected);
}

QTEST_APPLESS_MAIN(TestConfigFile)
#include "test_config_file.moc"
