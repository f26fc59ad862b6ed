// Whole runs on real files where the kind of file matters: links, device nodes, named pipes,
// the process's own standard output, owners and permissions, backups within one second,
// temporary files of a crashed run, and check mode writing nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "morvane/driver/run_folder_test.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

constexpr const char* kOriginal = "[Main]\nPort=1\n";

class RealFilesTest : public RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        // The base SetUp assigns context_ afresh, so the time must be set after it. A fixed time
        // makes the backup folder's name predictable: 2026, 3, 4, 5, 6, 7 gives
        // 20260304050607_conv.
        context_.startTime = {2026, 3, 4, 5, 6, 7, 0};
        Write("s.xml",
              "<File name='a.ini'><Section section_name='Main'><Setting setting_name='Port' "
              "setting_value='80'/></Section></File>");
    }
    // The first text proves the new value and line end, the second the stamp that a run puts in.
    // Neither occurs in kOriginal, so an unconverted file fails.
    static bool Converted(const std::string& text) {
        return text.find("Port=80\r\n") != std::string::npos &&
               text.find("convert a settings file") != std::string::npos;
    }
};

TEST_F(RealFilesTest, TwoRunsWithinOneSecondKeepBothBackups) {
    Write("a.ini", kOriginal);
    ASSERT_EQ(Run({"s.xml"}), 0) << console_;
    // Read now, because the next run overwrites a.ini; this text is what that run must back up as
    // a.1.ini.
    const std::string first = Read("a.ini");
    ASSERT_EQ(Run({"s.xml"}), 0) << console_;  // the same start time: the same backup folder
    ASSERT_EQ(Run({"s.xml"}), 0) << console_;
    const std::string folder = "old_version/20260304050607_conv/";
    // Three runs leave three backups: the first takes the plain name, the later ones a number.
    // Files sorts by bytes, and '1' and '2' come before 'i', so a.ini stands last.
    EXPECT_EQ(Files("old_version"),
              (std::vector<std::string>{folder + "a.1.ini", folder + "a.2.ini", folder + "a.ini"}));
    EXPECT_EQ(Read(folder + "a.ini"), kOriginal);
    EXPECT_EQ(Read(folder + "a.1.ini"), first);
}

TEST_F(RealFilesTest, SymbolicLinkStaysALinkAndPermissionsAndOwnerAreKept) {
    Write("real.ini", kOriginal);
    fs::create_symlink("real.ini", root_ / "a.ini");
    ASSERT_EQ(chmod(Path("real.ini").c_str(), 0640), 0);
    // Giving a file to another owner needs root, so the owner is tested just in a run as root; the
    // permissions are tested in both cases.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(Path("real.ini").c_str(), 65534, 65534), 0);
    }

    ASSERT_EQ(Run({"s.xml"}), 0) << console_;
    EXPECT_TRUE(fs::is_symlink(root_ / "a.ini"));
    EXPECT_TRUE(Converted(Read("real.ini")));
    struct stat info {};
    ASSERT_EQ(stat(Path("real.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
    // The backup holds the original file, not a link to the converted one.
    const std::string backup = "old_version/20260304050607_conv/a.ini";
    EXPECT_FALSE(fs::is_symlink(root_ / backup));
    EXPECT_EQ(Read(backup), kOriginal);
}

TEST_F(RealFilesTest, DeviceNodeIsWrittenInPlace) {
    Write("a.ini", kOriginal);
    // As root a null device of the test's own; otherwise the machine's, which this user
    // could not replace anyway.
    std::string device = "/dev/null";
    if (geteuid() == 0) {
        device = Path("null");
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_EQ(Run({"s.xml", "-o", device.c_str(), "-nobackup"}), 0) << console_;
    struct stat info {};
    ASSERT_EQ(stat(device.c_str(), &info), 0);
    // A new file put under the name would be a regular one, so the type tells whether the node
    // itself was written to. The text cannot be read back from a null device.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(Read("a.ini"), kOriginal);
    EXPECT_EQ(Files(), (geteuid() == 0 ? std::vector<std::string>{"a.ini", "null", "s.xml"}
                                       : std::vector<std::string>{"a.ini", "s.xml"}));
}

TEST_F(RealFilesTest, NamedPipeIsWrittenInPlace) {
    Write("a.ini", kOriginal);
    ASSERT_EQ(mkfifo(Path("out.fifo").c_str(), 0600), 0);
    std::string received;
    // Opening a pipe for reading waits for a writer, and opening it for writing waits for a
    // reader. The reader therefore needs a thread of its own, or the test would wait forever.
    std::thread reader([&] {
        std::ifstream in(Path("out.fifo"), std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    const int code = Run({"s.xml", "-o", Path("out.fifo").c_str(), "-nobackup"});
    // The reader thread fills `received` until the join, so it must not be looked at earlier. The
    // read ends when the run closes its end of the pipe.
    reader.join();
    EXPECT_EQ(code, 0) << console_;
    EXPECT_TRUE(fs::is_fifo(root_ / "out.fifo"));
    EXPECT_TRUE(Converted(received)) << received;
}

TEST_F(RealFilesTest, StandardOutputIsTheProcesssOwn) {
    Write("a.ini", kOriginal);
    Write("stdout.txt", "before|");
    const int file = open(Path("stdout.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(file, 0);
    // Text still buffered for the old standard output must go out first, or it would land in
    // stdout.txt.
    fflush(stdout);
    const int saved = dup(1);
    dup2(file, 1);
    const int code = Run({"s.xml", "-o", "/dev/stdout", "-nobackup"});
    // Put back before the first expectation after the run, so that a failure message reaches the
    // real standard output and not the file under test.
    dup2(saved, 1);
    close(saved);
    close(file);
    EXPECT_EQ(code, 0) << console_;
    const std::string out = Read("stdout.txt");
    // The old text must be followed at once by the converted file, which shows that it was neither
    // truncated nor overwritten.
    EXPECT_EQ(out.rfind("before|;\r\n", 0), 0u) << out;
    EXPECT_TRUE(Converted(out));
}

TEST_F(RealFilesTest, ALaterRunRemovesTemporaryFilesOfACrashedOne) {
    Write("a.ini", kOriginal);
    // A child that has ended gives the id of a process no longer running. Without waitpid it would
    // stay a zombie, and its id would still count as existing.
    const pid_t gone = fork();
    // _exit skips the exit handlers and the stream buffers copied from the test program, so the
    // child prints nothing a second time.
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = "a.ini.morvane-" + std::to_string(gone) + "-0.tmp";
    Write(stale, "[Main]\nPo");
    Write("b.ini.morvane-" + std::to_string(gone) + "-0.tmp", "another file's");
    Write("a.ini.morvane-notes.tmp", "not of the form: kept");
    ASSERT_EQ(Run({"s.xml", "-nobackup"}), 0) << console_;
    EXPECT_FALSE(fs::exists(root_ / stale));
    EXPECT_TRUE(fs::exists(root_ / ("b.ini.morvane-" + std::to_string(gone) + "-0.tmp")));
    EXPECT_TRUE(fs::exists(root_ / "a.ini.morvane-notes.tmp"));
}

TEST_F(RealFilesTest, JobsSharingAnInputWithDifferentOutputs) {
    Write("a.ini", kOriginal);
    Write("two.xml",
          "<Convert><File name='a.ini' output_file='x.ini'/><File name='a.ini' "
          "output_file='y.ini'><Section section_name='Main' section_to='Other'/></File>"
          "</Convert>");
    // A move to the backup before the second job has read a.ini would leave that job without its
    // input.
    ASSERT_EQ(Run({"two.xml"}), 0) << console_;
    EXPECT_NE(Read("x.ini").find("[Main]"), std::string::npos);
    EXPECT_NE(Read("y.ini").find("[Other]"), std::string::npos);
    // The input went into the backup once, as a move.
    EXPECT_EQ(Files(), (std::vector<std::string>{"old_version/20260304050607_conv/a.ini", "s.xml",
                                                 "two.xml", "x.ini", "y.ini"}));
    EXPECT_EQ(Read("old_version/20260304050607_conv/a.ini"), kOriginal);
}

TEST_F(RealFilesTest, CheckModeWritesNothingAndTellsByItsExitCode) {
    Write("a.ini", kOriginal);
    // Exit code 2 says that a file would change, 0 that none would, and 1 that the run failed; the
    // steps below meet all three.
    EXPECT_EQ(Run({"s.xml", "-check"}), 2);
    EXPECT_EQ(Read("a.ini"), kOriginal);
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.ini", "s.xml"}));
    EXPECT_NE(console_.find("\nFile '" + Path("a.ini") + "' would be converted to file '" +
                            Path("a.ini") + "': changed"),
              std::string::npos)
        << console_;
    EXPECT_NE(console_.find("completed: 1 of 1 files would change\nERROR:2"), std::string::npos)
        << console_;
    EXPECT_EQ(console_.find("\n---"), std::string::npos);

    // The diff, with or without -check; with it still nothing is written.
    EXPECT_EQ(Run({"s.xml", "--check", "--diff"}), 2);
    // Both old lines count as removed, even "[Main]", because their line ends change. The three
    // added lines are an empty one, the section and the parameter; the stamp is not among them.
    EXPECT_NE(console_.find("\n--- " + Path("a.ini") + "\n+++ " + Path("a.ini") +
                            "\n@@ -1,2 +1,3 @@\n-[Main]\n-Port=1\n+\r\n+[Main]\r\n+Port=80\r"),
              std::string::npos)
        << console_;
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.ini", "s.xml"}));

    ASSERT_EQ(Run({"s.xml", "-diff", "-nobackup"}), 0);
    EXPECT_NE(console_.find("\n+Port=80\r\nFile '"), std::string::npos) << console_;
    EXPECT_TRUE(Converted(Read("a.ini")));
    // Converted once, the file no longer changes apart from its stamp.
    EXPECT_EQ(Run({"s.xml", "-check", "-diff"}), 0);
    EXPECT_NE(console_.find("': unchanged apart from its stamp"), std::string::npos) << console_;
    EXPECT_EQ(console_.find("\n---"), std::string::npos);
    // Errors still end the run with 1.
    fs::remove(root_ / "a.ini");
    EXPECT_EQ(Run({"s.xml", "-check"}), 1);
}

TEST_F(RealFilesTest, HelpAndTheLastLineOnATerminal) {
    for (const char* word : {"-h", "--help", "/?"}) {
        // s.xml names an a.ini that does not exist here, so code 0 shows that help is answered
        // without trying the conversion.
        EXPECT_EQ(Run({"s.xml", word}), 0);
        for (const char* option : {"-f", "-o", "-fdir", "-nobackup", "-sectionnameregex", "-check",
                                   "--check", "-diff", "--diff", "-strict", "/?"}) {
            // The space in front keeps "--check" from passing for "-check".
            EXPECT_NE(console_.find(std::string(" ") + option), std::string::npos) << option;
        }
        EXPECT_EQ(console_.substr(console_.size() - 8), "\nERROR:0");
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"s.xml"}));
    EXPECT_EQ(Run({"-x"}, /*terminal=*/true), 1);
    EXPECT_EQ(console_,
              "\n[EXCEPTION] Command line arguments: unrecognized option '-x'\nERROR:1\n");
}

TEST_F(RealFilesTest, OptionsThatReachNoFileAreReported) {
    Write("a.ini", kOriginal);
    Write("wrap.xml",
          "<Convert><File name='a.ini'><Section section_name='Main' section_to='M'/></File>"
          "</Convert>");
    // Under the Convert element, -o without -f is given to no job: the file is still converted,
    // but in place.
    ASSERT_EQ(Run({"wrap.xml", "-o", "out.ini", "-nobackup"}), 0) << console_;
    EXPECT_EQ(console_.rfind("\n[WARNING] the '-o' option reached no file", 0), 0u) << console_;
    EXPECT_FALSE(fs::exists(root_ / "out.ini"));
    EXPECT_NE(Read("a.ini").find("[M]"), std::string::npos);
    // With -f the wrapper takes the file, and -o with it: both reach a file, no warning.
    Write("b.ini", kOriginal);
    ASSERT_EQ(Run({"wrap.xml", "-f", "b.ini", "-o", "out.ini", "-nobackup"}), 0) << console_;
    EXPECT_EQ(console_.find("[WARNING]"), std::string::npos) << console_;
    EXPECT_TRUE(fs::exists(root_ / "out.ini"));
}

// Names from outside are printed as they are; only the program's own texts are converted.
TEST_F(RealFilesTest, Utf8ConsoleConvertsOwnTextsOnly) {
    const std::string name = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.ini";  // "файл.ini" in UTF-8
    Write(name, kOriginal);
    Write("Morvane.xml", "<File name='" + name + "'/>");
    ASSERT_EQ(Run({"-nobackup"}, false, ConsoleEncoding::kUtf8), 0) << console_;
    // The default-scheme notice begins "В качестве", converted to UTF-8.
    EXPECT_EQ(console_.rfind("\n\xD0\x92 \xD0\xBA", 0), 0u) << console_;
    // A name converted as if it were in code page 1251 would be encoded twice: its first byte D1
    // would become D0 A1.
    EXPECT_NE(console_.find("\nFile '" + Path(name) + "' successfully"), std::string::npos)
        << console_;
}

}  // namespace

}  // namespace morvane
