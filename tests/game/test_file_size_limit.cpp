// A file-size limit (ulimit -f) makes the system raise SIGXFSZ at a write
// past it, which by default ends the program without a word. The game
// ignores that signal, so such a write fails with EFBIG ("I/O error 27") and
// is reported like any other failed write. Tested on a fresh voru-player
// process whose signal disposition is the default one, not this test
// program's.

#include "PlayerProgram.h"
#include "TestSupport.h"

#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

TEST(FileSizeLimit, AJoinPastTheLimitIsReportedNotKilled) {
    TPlayerFolder folder;
    QProcess player;
    player.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    player.start(PlayerPath(), {"--dir", folder.Dir.path(), "--name", "Ann"});
    ASSERT_TRUE(player.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << "not killed by SIGXFSZ";
    EXPECT_EQ(player.exitCode(), 2);
    EXPECT_EQ(err, "I/O error 27.\n");
    EXPECT_EQ(folder.RecordFileSize(), 0) << "nothing reached the file";
}

} // namespace
