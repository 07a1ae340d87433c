// The commands' usage and help texts, their option parser, and --help and --version.
#include "host/CommandLine.h"

#include "plugin/VersionResource.h"
#include "tools/Gallery.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeps one table of command texts and answers usage errors and --help from it, beside an argument
// parser that knows nothing of the table. parseCommandLine stores option values straight into the
// caller's variables and gathers everything else as operands, and singleOperand can then insist on
// exactly one of those. Both leave a reason in error when they fail, in a form usageError can
// print together with the usage. commandNamed does the lookups, and a name it does not find gets
// the program-wide text, not a failure.
struct CommandText {
    const char* name;
    // usageOf cuts the first seven characters off unread when it lists all commands, so each entry
    // has to begin with exactly "usage: " and end in a line break, GalleryUsage included.
    const char* usage;    // "usage: " and the synopsis, one line each further form indented
    // Without a line break, since printHelp adds one.
    const char* summary;  // one line, for the program's help
    // Printed last and as it stands, so it ends in its own line break.
    const char* help;     // what follows the usage in the command's help
};

// The picture option of render and view.
#define PictureOptionHelp                                                                   \
    "  --picture P      faithful (the default): as the viewer always drew; or enhanced:\n"   \
    "                   nothing hidden that is in front, textures true to perspective and\n"  \
    "                   filtered, and at rest drawn at up to 3x the resolution and filtered\n" \
    "                   down\n"

// The viewpoint option of render and view.
#define AtOptionHelp                                                                         \
    "  --at X,Y,Z,HEADING,TILT\n"                                                             \
    "                   start at this place, looking HEADING degrees to the left of where\n"  \
    "                   the scene starts and TILT degrees up, within the scene's limits\n"

// The order here is the order of the program's usage and help. Ranges in the texts, such as 1 to
// 4096, are only words: the parser takes its limits from the CommandOption list, so the two have
// to be changed together.
constexpr CommandText Commands[] = {
    {"render",
     "usage: kelmira render TARGET --out FRAME.png [--width W] [--height H] [--events FILE] [--trace] "
     "[--at X,Y,Z,HEADING,TILT] [--picture faithful|enhanced]\n",
     "play a page without a window and write the plug-in area as a PNG",
     "Plays the browser for TARGET without a window and writes what the plug-in area shows as a\n"
     "PNG. TARGET is a page with an <embed> of a .cfg scene file, a scene file itself, or an\n"
     "http or https URL of either.\n\n"
     "  --out FRAME.png  the picture to write\n"
     "  --width W        the plug-in area's width, 1 to 4096 (the tag's, else 640)\n"
     "  --height H       its height, 1 to 4096 (the tag's, else 480)\n"
     "  --events FILE    mouse, keys, waits and pictures to play before the last picture\n"
     "  --trace          one line on standard output for each message box, cursor shape,\n"
     "                   page opened, debug message and file fetched\n"
     AtOptionHelp PictureOptionHelp "\n"
     "Exit status: 0 done; 2 a usage error, an events file that cannot be read or a picture\n"
     "that cannot be written; 3 a target that cannot be read or holds no plug-in; 4 a\n"
     "plug-in that could not start.\n"},
    {"view",
     "usage: kelmira view TARGET [--width W] [--height H] [--scale N] [--at X,Y,Z,HEADING,TILT] "
     "[--picture faithful|enhanced]\n",
     "show a page's plug-in in a window",
     "Plays the browser for TARGET (as for render) in a window: the mouse and keys reach the\n"
     "plug-in, and pages it opens go to the desktop's browser through xdg-open.\n\n"
     "  --width W        the plug-in area's width, 1 to 4096 (the tag's, else 640)\n"
     "  --height H       its height, 1 to 4096 (the tag's, else 480)\n"
     "  --scale N        shows each pixel N times as wide and high, 1 to 8 (the largest up\n"
     "                   to 3 that fits the display)\n"
     AtOptionHelp PictureOptionHelp "\n"
     "The V key shows the current viewpoint in the window's title, copies it to the clipboard\n"
     "and prints it on standard output, as --at takes it. The P key turns from one picture to\n"
     "the other.\n\n"
     "Exit status: 0 closed; 2 a usage error; 3 no display to open a window on, or a target\n"
     "that cannot be read or holds no plug-in; 4 a plug-in that could not start.\n"},
    {"check", "usage: kelmira check TARGET... [--json]\n", "report what a visitor would miss in a site's scenes",
     "Loads every scene of each TARGET as the viewer would, without a window: each entry in\n"
     "turn, with its models and pictures. TARGET is a page, a scene file, a folder (its pages\n"
     "that embed a scene, and the scene files none of them embeds) or an http or https URL of a\n"
     "page or a scene file. Writes one line per problem, FILE:LINE: MESSAGE, then a summary:\n"
     "files that cannot be fetched or read (with the reason), the viewer's messages, what\n"
     "the loaders say, entries whose sphere shows nothing or is never shown, pictures never\n"
     "shown, and links of pictures to local pages that do not exist.\n\n"
     "  --json           the report as one JSON object, for tools\n\n"
     "Exit status, the highest that applies: 0 nothing broken; 1 problems found; 2 a usage\n"
     "error; 3 a target that cannot be read or holds no plug-in; 4 a plug-in module that\n"
     "cannot be loaded or cannot check.\n"},
    {"image", "usage: kelmira image FILE --out OUT.png [--mode 1|2|3]\n",
     "show what the image store makes of one image file",
     "Loads FILE (JPEG, PCX, BPC, HPC or TPC) into the image store as the viewer loads\n"
     "textures and writes the pixels it holds as a PNG.\n\n"
     "  --out OUT.png    the picture to write\n"
     "  --mode M         the store's pixels: 1 palette, 2 16-bit, 3 24-bit (the default)\n\n"
     "Exit status: 0 done; 1 the image cannot be loaded or the picture written; 2 a usage\n"
     "error; 4 no memory for the picture.\n"},
    {"gallery", GalleryUsage, "make a walk-through scene of pictures",
     "Lays JPEG or PNG pictures (or N generated ones) out in rooms along a corridor and writes\n"
     "the scene into DIR: the page index.html, the scene file, the room models, the textures\n"
     "and one page per picture.\n\n"
     "  --out DIR        the folder to write\n"
     "  --title TEXT     the page's title\n"
     "  --synthetic N    N generated, numbered pictures, 1 to 1000\n"
     "  --web            the page also carries the web edition, so that the gallery works\n"
     "                   on a static web host in a browser of today\n"
     "  --web-files DIR  where the web edition's built files are (./scripts/web builds them);\n"
     "                   by default those installed with the program\n\n"
     "Exit status: 0 done; 1 nothing could be made or written; 2 a usage error.\n"},
};

// The match is exact, and the pointer stays good for the whole run because the table is static.
// Null stands for an unknown or empty name, which the callers take as the program itself.
const CommandText* commandNamed(const std::string& name) {
    for (const CommandText& command : Commands)
        if (name == command.name) return &command;
    return nullptr;
}

}  // namespace

// Reads from argv[0] on, so the caller passes the array from the first argument after the command.
// Operands are appended to what the vector holds, and after a failure the options and operands
// read so far keep their new values.
bool parseCommandLine(int argc, const char* const argv[], const std::vector<CommandOption>& options,
                      std::vector<std::string>& operands, std::string& error) {
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        // Only two leading dashes make an option, so "-" and "-5" are operands.
        if (optionsEnded || argument.rfind("--", 0) != 0) {
            operands.push_back(argument);
            continue;
        }
        // The first "--" is dropped; a later one is an operand, because optionsEnded is tested
        // before it.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Whole words are compared, so "--width=800" is unknown while "--width 800" is read.
        const CommandOption* option = nullptr;
        for (const CommandOption& each : options)
            if (argument == each.name) option = &each;
        if (!option) {
            error = "unknown option " + argument;
            return false;
        }
        // A flag takes no value and can only be switched on, so the caller sets its variable to
        // false beforehand.
        if (option->flagValue) {
            *option->flagValue = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = argument + " needs a value";
            return false;
        }
        // Stepping i here keeps the value from being read again as an operand. It is taken
        // whatever it looks like: "--out --trace" names a file "--trace". A repeated option
        // overwrites the earlier value.
        const char* value = argv[++i];
        // The kind of an option shows in which member is set. A reader words its own error, and
        // the last branch relies on numberValue being set when the others are not.
        if (option->reader) {
            if (!option->reader(value, error)) return false;
        } else if (option->textValue) {
            *option->textValue = value;
        } else if (!wholeNumber(value, option->lowest, option->highest, *option->numberValue)) {
            // With limits 1 and 4096, "--width 5000" gives "--width takes a whole number from 1 to
            // 4096".
            error = argument + " takes a whole number from " + std::to_string(option->lowest) + " to " +
                    std::to_string(option->highest);
            return false;
        }
    }
    return true;
}

// For what "target" and the operands a.htm and b.htm, the reason is "one target only; b.htm is a
// second". operand is left alone on failure.
bool singleOperand(const std::vector<std::string>& operands, const char* what, std::string& operand,
                   std::string& error) {
    if (operands.empty()) error = std::string("no ") + what + " given";
    else if (operands.size() > 1) error = std::string("one ") + what + " only; " + operands[1] + " is a second";
    else operand = operands[0];
    // The result is read off error, so it has to come in empty; text left from an earlier call
    // would turn a good operand into a failure.
    return error.empty();
}

std::string usageOf(const std::string& command) {
    if (const CommandText* known = commandNamed(command)) return known->usage;
    // Every command's lines, under one "usage: ".
    constexpr size_t PrefixLength = sizeof "usage: " - 1;
    std::string usage;
    // Only the first line keeps "usage: "; the others get seven spaces, the same width, so that
    // the synopses line up.
    for (const CommandText& each : Commands)
        usage += (usage.empty() ? "usage: " : "       ") + std::string(each.usage + PrefixLength);
    return usage + "       kelmira --help | --version\n";
}

// Gives "kelmira render: no target given" for a command and "kelmira: ..." for an empty one. The
// status is returned so that a caller can pass it straight on.
int usageError(const std::string& command, const std::string& problem) {
    std::fprintf(stderr, "kelmira%s%s: %s\n%s", command.empty() ? "" : " ", command.c_str(), problem.c_str(),
                 usageOf(command).c_str());
    return UsageErrorStatus;
}

// Looks at the raw words without knowing the options, so a --help standing where a value belongs
// counts too. After "--" it is an operand and does not.
bool asksForHelp(int argc, const char* const argv[]) {
    for (int i = 0; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--help") == 0) return true;
    return false;
}

void printHelp(const std::string& command) {
    std::string text = usageOf(command) + "\n";
    if (const CommandText* known = commandNamed(command)) {
        text += known->help;
    } else {
        text += "Kelmira's browser stand-in, which plays pages with a walk-through 3-D scene, and its tools.\n\n";
        for (const CommandText& each : Commands) {
            std::string name = each.name;
            // Pads the name to a column of nine, so "view" gets five spaces. A name of nine
            // letters or more would touch its summary or be cut.
            name.resize(9, ' ');
            text += "  " + name + each.summary + "\n";
        }
        text += "\n'kelmira COMMAND --help' tells more of each. The plug-in module is looked for in\n"
                "lib/kelmira/ beside the program's bin/ folder; KELMIRA_MODULE names another.\n";
    }
    std::fputs(text.c_str(), stdout);
}

std::string versionLine() {
    std::string version = VersionResource::ProductVersion;
    for (size_t at; (at = version.find(", ")) != std::string::npos;) version.replace(at, 2, ".");
    return std::string("kelmira ") + version;
}
