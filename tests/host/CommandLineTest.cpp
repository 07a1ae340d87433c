// The program's command line as a user meets it: --help, --version, usage errors with
// status 2, the manual agreeing with the usage, and the module found beside the program.
#include "host/CommandLine.h"
#include "host/ModuleLocation.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, because the iterators meet the end at
// once. A missing file therefore shows up in the caller's comparison as missing text, not as an
// error here.
std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// status is the exit status, or -1 when the program did not end by itself, for instance when a
// signal killed it. An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
struct ProgramRun {
    int status;
    std::string out, err;
};

// Runs the program with the arguments (each quoted for the shell) and the environment
// assignments before it.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& environment = "") {
    // The process id keeps test processes that run at the same time out of each other's output.
    // Within one process the folder is the same for each call, so calls must follow one another.
    const fs::path folder = fs::path(testing::TempDir()) / ("command-line-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The environment text goes to the shell unquoted, or it would not be taken as assignments. A
    // value with spaces must bring its own quotes.
    std::string command = environment + " '" KELMIRA_PROGRAM "'";
    // Single quotes keep spaces and shell characters as they are, and let an empty argument arrive
    // as one. An argument must not hold a single quote itself.
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " > '" + (folder / "out").string() + "' 2> '" + (folder / "err").string() + "'";
    const int status = std::system(command.c_str());
    // Both files are read here, before the folder that holds them is removed.
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(folder / "out"), readAll(folder / "err")};
    fs::remove_all(folder);
    return run;
}

// With position 0, rfind tries a match at the first character only and does not search further. An
// empty start matches any text.
bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
    struct Case { std::vector<std::string> arguments; std::string starts; std::string holds; };
    const Case cases[] = {
        {{"--help"}, "usage: kelmira render TARGET --out FRAME.png", "  gallery  make a walk-through scene of pictures\n"},
        {{"render", "--help"}, "usage: kelmira render TARGET --out FRAME.png", "  --trace "},
        {{"view", "page.html", "--help"}, "usage: kelmira view TARGET", "  --scale N "},
        {{"image", "--help"}, "usage: kelmira image FILE --out OUT.png", "  --mode M "},
        {{"gallery", "--help"}, "usage: kelmira gallery IMAGE... --out DIR", "  --synthetic N "},
        // The version resource's "1, 0, 0, 1".
        {{"--version"}, "kelmira 1.0.0.1\n", ""},
    };
    for (const Case& c : cases) {
        // arguments[0] needs a row with at least one argument. The usage error table has an empty
        // row, so its trace uses the expected message instead.
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        const ProgramRun run = runProgram(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(startsWith(run.out, c.starts)) << run.out;
        // An empty holds is found at position 0, so the --version row is checked by its start
        // alone.
        EXPECT_NE(run.out.find(c.holds), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST(CommandLine, UsageErrorsSayWhyAndGiveTwo) {
    struct Case { std::vector<std::string> arguments; std::string says; };
    const Case cases[] = {
        {{}, "kelmira: no command given\nusage: kelmira render TARGET"},
        {{"fly"}, "kelmira: unknown command fly\nusage: kelmira render TARGET"},
        {{"render", "page.html"}, "kelmira render: --out FRAME.png is needed\nusage: kelmira render TARGET"},
        {{"render", "page.html", "--out", "f.png", "--width", "0"},
         "kelmira render: --width takes a whole number from 1 to 4096\n"},
        {{"view"}, "kelmira view: no target given\nusage: kelmira view TARGET"},
        {{"view", "page.html", "--scale", "2x"}, "kelmira view: --scale takes a whole number from 1 to 8\n"},
        {{"image", "a.pcx", "--out"}, "kelmira image: --out needs a value\nusage: kelmira image FILE"},
        {{"gallery", "--out", "dir"}, "gallery: no pictures given\nusage: kelmira gallery IMAGE..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const ProgramRun run = runProgram(c.arguments);
        EXPECT_EQ(run.status, UsageErrorStatus);
        EXPECT_TRUE(startsWith(run.err, c.says)) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The program's usage names every form of every command.
    const ProgramRun bare = runProgram({});
    // The seven spaces are the width of "usage: ", which puts the later forms under the first one.
    EXPECT_NE(bare.err.find("\n       kelmira gallery --synthetic N --out DIR"), std::string::npos) << bare.err;
    EXPECT_NE(bare.err.find("\n       kelmira --help | --version\n"), std::string::npos) << bare.err;
}

// The manual's synopsis is the usage, line for line.
TEST(CommandLine, TheManualsSynopsisIsTheUsage) {
    const std::string manual = readAll(KELMIRA_MANUAL);
    // The search for .fi begins at the synopsis, so one that closes an earlier block is not taken.
    // If the heading is missing, end is npos too, and the two assertions stop the test before
    // substr would throw.
    const size_t start = manual.find(".SH SYNOPSIS\n.nf\n"), end = manual.find(".fi\n", start);
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string synopsis = manual.substr(start, end - start);
    // Drops the heading and the .nf line; 4 is the length of ".nf\n". What stays are the bare
    // usage lines up to .fi.
    synopsis = synopsis.substr(synopsis.find(".nf\n") + 4);
    std::string usage;
    std::istringstream lines(usageOf(""));
    // Each line is cut at its first "kelmira", which takes off "usage: " or the indent, as the
    // manual has neither. A usage line without that word would make substr throw.
    for (std::string line; std::getline(lines, line);) usage += line.substr(line.find("kelmira")) + "\n";
    EXPECT_EQ(synopsis, usage);
}

// Without a variable, the paths start from the parent of the program's folder: /usr/bin/kelmira
// gives /usr, then lib/kelmira and share/kelmira/web below it. An empty variable counts as unset.
// One that is set is returned unchanged for both the module and the web files, and an empty
// program path gives two empty results.
TEST(ModuleLocation, BesideTheProgramsFolderUnlessTheEnvironmentNamesOne) {
    struct Case { const char* program; const char* variable; std::string module, webFiles; };
    const Case cases[] = {
        {"/opt/kelmira/bin/kelmira", nullptr, "/opt/kelmira/lib/kelmira/NPKelmira.so", "/opt/kelmira/share/kelmira/web"},
        {"/usr/bin/kelmira", "", "/usr/lib/kelmira/NPKelmira.so", "/usr/share/kelmira/web"},
        {"/usr/bin/kelmira", "/home/me/mine", "/home/me/mine", "/home/me/mine"},
        {"", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(modulePathFor(c.program, c.variable), c.module);
        EXPECT_EQ(webFilesFolderFor(c.program, c.variable), c.webFiles);
    }
}

// The program loads the module KELMIRA_MODULE names, and says so when it cannot.
TEST(ModuleLocation, TheEnvironmentNamesTheModuleToLoad) {
    const fs::path scene = fs::path(testing::TempDir()) / ("module-" + std::to_string(getpid()) + ".cfg");
    // The temporary stream closes at the end of this statement, so the empty scene file is on disk
    // before the program looks for it.
    std::ofstream(scene) << "";
    const std::string frame = scene.string() + ".png";
    const ProgramRun missing =
        runProgram({"render", scene.string(), "--out", frame}, "KELMIRA_MODULE=/no/such/module.so");
    EXPECT_EQ(missing.status, 4);
    EXPECT_TRUE(startsWith(missing.err, "kelmira: the plug-in could not start: cannot load /no/such/module.so: "))
        << missing.err;
    // The path has quotes of its own because runProgram passes the environment text on unquoted.
    // The "new" line on standard output comes from the test plug-in, and so shows that the named
    // module was the one loaded.
    const ProgramRun stand = runProgram({"render", scene.string(), "--out", frame}, "KELMIRA_MODULE='" TEST_PLUGIN "'");
    EXPECT_EQ(stand.status, 0) << stand.err;
    EXPECT_NE(stand.out.find("new application/x-Kelmira src="), std::string::npos) << stand.out;
    fs::remove(scene);
    fs::remove(frame);
}

}  // namespace
