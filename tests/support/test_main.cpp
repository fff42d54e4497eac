/*
 * Keeps a map from a test file's name to its runner, filled by static TestEntry objects before
 * main runs; main picks one by the executable's own name or by its first argument. The map is a
 * function-local static, so entries built during static initialisation of other files always find
 * it constructed.
 */
#include "support/test_main.h"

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

// "tests/x/test_cart.cpp" and "tests\x\test_cart.cpp" both give "test_cart"; everything from the
// first dot is cut.
std::string nameOf(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    return std::string(path.substr(0, path.find('.')));
}

}  // namespace

test_main::TestEntry::TestEntry(const char* sourceFile, TestRun run) {
    // emplace keeps the first runner when two files share a name.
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
            // The test's name is removed so QTest sees only its own options.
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
    // The argument list stays null-terminated as argv is; the count leaves the null out.
    args.push_back(nullptr);
    return found->second(static_cast<int>(args.size()) - 1, args.data());
}
