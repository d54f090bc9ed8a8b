#pragma once
// Helpers of the fuzz targets. A target is one file fuzz_<name>.cpp that
// defines LLVMFuzzerTestOneInput (and, when it needs Qt or a folder,
// LLVMFuzzerInitialize). With VORU_FUZZ it links libFuzzer's main; in every
// other build CorpusDriver.cpp runs it over its committed corpus, so each
// seed and each failure ever found stays a regression test.
//
// A failed check ends the process at once through Fail: libFuzzer then keeps
// the input that did it, and the corpus test fails with the message.

#include "ErrorCapture.h"
#include "platform/ErrorReport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional: a target that needs nothing set up once leaves it out.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Optional: what a target tears down after the last input of a corpus run,
// while the process is still whole (libFuzzer has no such step).
__attribute__((weak)) void FuzzTargetEnd();

// The corpus file being run, named in a failure's message (libFuzzer names
// its inputs itself).
inline QString CurrentInput;

// Reports a broken promise of the code under test and ends the process.
[[noreturn]] inline void Fail(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "FUZZ FAILURE: %s%s%s\n", what, detail.isEmpty() ? "" : ": ",
                 qPrintable(detail));
    if (!CurrentInput.isEmpty()) std::fprintf(stderr, "input: %s\n", qPrintable(CurrentInput));
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool condition, const char* what, const QString& detail = QString()) {
    if (!condition) Fail(what, detail);
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// One folder for the whole process: made at the first call, removed at exit.
// Each input rewrites the files in it.
inline const QTemporaryDir& FuzzFolder() {
    static const QTemporaryDir dir;
    if (!dir.isValid()) Fail("no temporary folder", dir.errorString());
    return dir;
}

inline QString FuzzPath(const QString& name) {
    return FuzzFolder().filePath(name);
}

// Writes exactly these bytes as the whole file.
inline void WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail("cannot write", path);
    if (file.write(bytes) != bytes.size()) Fail("short write", path);
}

inline QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Fail("cannot read", path);
    return file.readAll();
}

// Takes over the error report while it lives: every message lands in
// Messages instead of on standard error, so a target can tell an expected
// report (the file is too short) from one that betrays a fault.
using TReportCapture = TCapturedErrors;
