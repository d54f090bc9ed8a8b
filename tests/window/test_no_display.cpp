// Without a display the program says what is wrong and what to do, and ends
// with its own exit code, instead of the toolkit's abort.

#include "WindowTestSupport.h"
#include "window/WindowOptions.h"

#include <QProcess>
#include <map>

namespace {

// A row pairs the variables the lookup knows with the verdict wanted. A name missing from the map
// reads as a null QString and a listed "" as an empty one; both must count as no display.
struct DisplayCase {
    std::map<std::string, QString> Env;
    bool Refused;
};

TEST(NoDisplay, ThePlatformIsAskedForBeforeTheWindow) {
    const DisplayCase cases[] = {
        {{}, true},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        {{{"DISPLAY", ":0"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, false},
    };
    for (const DisplayCase& c : cases) {
        // The lookup answers from the row's map, so a verdict does not depend on the display
        // variables this test run happens to have.
        const QString problem = NoDisplayProblem([&c](const char* name) {
            const auto found = c.Env.find(name);
            return found == c.Env.end() ? QString() : found->second;
        });
        EXPECT_EQ(!problem.isEmpty(), c.Refused) << c.Env.size();
        if (c.Refused) {
            EXPECT_TRUE(problem.contains("DISPLAY")) << problem.toStdString();
            EXPECT_TRUE(problem.contains("desktop session")) << "and what to do";
        }
    }
}

TEST(NoDisplay, TheProgramSaysSoAndEnds) {
    GameFolder folder;
    QProcess voru;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well: set to offscreen, as in the last row above, it is reason
    // enough not to refuse.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    voru.setProcessEnvironment(env);
    voru.start(QDir(QCoreApplication::applicationDirPath()).filePath("voru"),
               {"--dir", folder.Path()});
    // A program that found a display after all would open its window and run on, so the wait is
    // bounded.
    ASSERT_TRUE(voru.waitForFinished(20000));
    EXPECT_EQ(voru.exitStatus(), QProcess::NormalExit) << "no abort";
    EXPECT_EQ(voru.exitCode(), 2);
    const QString said = QString::fromLocal8Bit(voru.readAllStandardError());
    EXPECT_TRUE(said.startsWith("voru: there is no display")) << said.toStdString();
}

} // namespace
