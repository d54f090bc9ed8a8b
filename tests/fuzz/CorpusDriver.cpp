// The main of a fuzz target in a build without libFuzzer: it runs the target
// once on every file of the folders (or on the files) named on the command
// line, in name order. A failing input ends the process as it would under
// libFuzzer; a missing or empty corpus folder is an error too, so a corpus
// test never passes by running nothing.

#include "FuzzSupport.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
void RunOne(const QString& path) {
    CurrentInput = path;
    const QByteArray bytes = ReadWholeFile(path);
    // An empty QByteArray may hand out a null pointer; libFuzzer never does.
    static const uint8_t none = 0;
    const auto* data =
        bytes.isEmpty() ? &none : reinterpret_cast<const uint8_t*>(bytes.constData());
    LLVMFuzzerTestOneInput(data, size_t(bytes.size()));
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(name);
        if (info.isFile()) {
            RunOne(name);
            ++inputs;
            continue;
        }
        if (!info.isDir()) {
            std::fprintf(stderr, "%s: no such corpus folder or file\n", argv[i]);
            return 2;
        }
        const QStringList files = QDir(name).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (files.isEmpty()) {
            std::fprintf(stderr, "%s: the corpus folder is empty\n", argv[i]);
            return 2;
        }
        for (const QString& file : files) {
            RunOne(QDir(name).filePath(file));
            ++inputs;
        }
    }
    if (FuzzTargetEnd) FuzzTargetEnd();
    std::printf("%d inputs run, no failure\n", inputs);
    return 0;
}
