#include "support/test_main.h"

#include <QStringList>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::map<std::string, test_main::TestRun>& tests() {
    static std::map<std::string, test_main::TestRun> registered;
    return registered;
}

std::string nameOf(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    return std::string(path.substr(0, path.find('.')));
}

// The part this run keeps (empty: every row), and every part the data functions' rows named.
const QString& askedPart() {
    static const QString part = qEnvironmentVariable("ORVANE_TEST_PART");
    return part;
}

QStringList& namedParts() {
    static QStringList named;
    return named;
}

}  // namespace

test_main::PartRows::~PartRows() {
    if (!keptAny_) {
        QTest::qSkip(qPrintable(QStringLiteral("no row of part ") + askedPart()), __FILE__,
                     __LINE__);
    }
}

bool test_main::PartRows::keeps(const QString& part) {
    if (!namedParts().contains(part)) {
        namedParts().append(part);
    }
    const bool kept = askedPart().isEmpty() || part == askedPart();
    keptAny_ = keptAny_ || kept;
    return kept;
}

int test_main::checkParts(int result) {
    const QString& asked = askedPart();
    // Nothing to check by hand, nor where the run failed before any data function ran.
    if (asked.isEmpty() || (result != 0 && namedParts().isEmpty())) {
        return result;
    }
    QStringList named = namedParts();
    named.sort();
    const QString rowsName = named.join(QStringLiteral(", "));
    if (!named.contains(asked)) {
        std::fprintf(stderr, "FAIL: no row is of the part \"%s\"; the rows' parts: %s\n",
                     qPrintable(asked), qPrintable(rowsName));
        return result != 0 ? result : 1;
    }
    QStringList listed = qEnvironmentVariable("ORVANE_TEST_PARTS").split(u',', Qt::SkipEmptyParts);
    listed.sort();
    if (listed != named) {
        std::fprintf(stderr,
                     "FAIL: tests/CMakeLists.txt lists the parts %s; the rows' parts are %s\n",
                     qPrintable(listed.join(QStringLiteral(", "))), qPrintable(rowsName));
        return result != 0 ? result : 1;
    }
    return result;
}

test_main::TestEntry::TestEntry(const char* sourceFile, TestRun run) {
    tests().emplace(nameOf(sourceFile), run);
}

// `<executable> <test file's name> [QTest's options]`, or under the test's own name (a link to
// the executable) with QTest's options alone.
int main(int argc, char* argv[]) {
    std::vector<char*> args(argv, argv + argc);
    auto found = tests().find(nameOf(argc > 0 ? argv[0] : ""));
    if (found == tests().end() && argc > 1) {
        found = tests().find(argv[1]);
        if (found != tests().end()) {
            args.erase(args.begin() + 1);
        }
    }
    if (found == tests().end()) {
        std::fprintf(stderr, "usage: %s <test> [QTest options]; the tests here:\n",
                     argc > 0 ? argv[0] : "tests");
        for (const auto& [name, run] : tests()) {
            std::fprintf(stderr, "  %s\n", name.c_str());
        }
        return 2;
    }
    args.push_back(nullptr);
    return found->second(static_cast<int>(args.size()) - 1, args.data());
}
