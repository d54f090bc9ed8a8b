/*
 * Checks the small helpers the rest of the program builds on, one group of tests for each, by
 * fixed inputs and expected results. The tests share no state, so they run in any order. Error
 * texts are compared in full, so a changed word in a message fails here.
 */
#include "ErrorCapture.h"
#include "platform/Arrays.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/MulDiv.h"

#include <cerrno>
#include <gtest/gtest.h>

// The exact product is divided and then rounded: 1*572/100 is 5.72 and gives 6, while 25*1/-10 is
// -2.5 and gives -3. A zero divisor yields -1 instead of a trap.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {1, 572, 100, 6},    {99, 572, 100, 566}, {100, 572, 100, 572}, {5, 1, 10, 1},
        {-5, 1, 10, -1},     {4, 1, 10, 0},       {7, 3, 2, 11},        {1, 1, 0, -1},
        {50, 572, 100, 286}, {25, 1, -10, -3},
    };
    for (const auto& k : cases)
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
}

TEST(EInOutError, MessagesAndErrnoMapping) {
    EXPECT_EQ(EInOutError(2).Message(), "File not found");
    EXPECT_EQ(EInOutError(5).Message(), "File access denied");
    EXPECT_EQ(EInOutError(100).Message(), "Read beyond end of file");
    EXPECT_EQ(EInOutError(101).Message(), "Disk full");
    EXPECT_EQ(EInOutError(103).Message(), "I/O error 103");
}

// Each errno keeps its own meaning: those the table has become its codes,
// and every other one stays apart from the table, whose small numbers errno
// values share (EIO is 5, ENETDOWN 100, ENETUNREACH 101).
TEST(EInOutError, EveryErrnoKeepsItsOwnMeaning) {
    const struct {
        int err;
        int code;
        const char* message;
    } cases[] = {
        {ENOENT, 2, "File not found"},
        {ENAMETOOLONG, 3, "Invalid filename"},
        {EMFILE, 4, "Too many open files"},
        {EACCES, 5, "File access denied"},
        {EROFS, 5, "File access denied"},
        {ENOSPC, 101, "Disk full"},
        {EDQUOT, 101, "Disk full"},
        {EIO, EInOutError::SystemCode(EIO), "I/O error 5"},
        {ENETDOWN, EInOutError::SystemCode(ENETDOWN), "I/O error 100"},
        {ENETUNREACH, EInOutError::SystemCode(ENETUNREACH), "I/O error 101"},
        {EAGAIN, EInOutError::SystemCode(EAGAIN), "I/O error 11"},
        {EFBIG, EInOutError::SystemCode(EFBIG), "I/O error 27"},
    };
    // The code goes through the message lookup as well, which shows a clash: were EIO passed on as
    // plain 5, its text would be "File access denied" instead of "I/O error 5".
    for (const auto& c : cases) {
        const int code = EInOutError::CodeForErrno(c.err);
        EXPECT_EQ(code, c.code) << c.err;
        EXPECT_EQ(EInOutError(code).Message(), c.message) << c.err;
    }
}

TEST(StrToInt, AcceptsDecimalAndNamesTheBadText) {
    EXPECT_EQ(StrToInt("47"), 47);
    EXPECT_EQ(StrToInt(" 2 "), 2);
    try {
        StrToInt("x1");
        // Reached when nothing was thrown, so a silent return cannot pass.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
    }
}

TEST(ErrorReport, AddsFullStopAndGoesOn) {
    // Must exist before the guarded call whose report it collects.
    TCapturedErrors captured;
    EXPECT_FALSE(Guarded([] { throw Exception("To many player"); }));
    EXPECT_EQ(captured.Messages, QStringList{"To many player."});
    EXPECT_TRUE(Guarded([] {}));
    EXPECT_EQ(ReportText("Done."), "Done.");
}

TEST(Arrays, IndexOutsideRangeRaises) {
    TArray<int, 1, 3> a{};
    a[1] = 5;
    // Bounds start at 1 here but storage at 0, so a[1] is Items[0].
    EXPECT_EQ(a.Items[0], 5);
    EXPECT_THROW(a[0], std::out_of_range);
    EXPECT_THROW(a[4], std::out_of_range);
    TDynArray<int> d(2);
    EXPECT_THROW(d[3], std::out_of_range);
}
