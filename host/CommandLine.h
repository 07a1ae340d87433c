// The program's command line: what each command is called with and does, written once
// for the usage lines, --help and the manual's synopsis to agree; the one option parser
// the commands share; and the program's answers to --help and --version.
#pragma once

#include "host/WholeNumber.h"

#include <functional>
#include <string>
#include <vector>

// The exit status of every usage error, as other programs give it.
constexpr int UsageErrorStatus = 2;

// One option of a command: a flag, or a name whose value is text, a whole number from
// lowest to highest, or what a reader of its own makes of it (false with the reason).
struct CommandOption {
    using Reader = std::function<bool(const char* value, std::string& error)>;

    static CommandOption flag(const char* name, bool& value) { return {name, &value, nullptr, nullptr, 0, 0, {}}; }
    static CommandOption text(const char* name, std::string& value) {
        return {name, nullptr, &value, nullptr, 0, 0, {}};
    }
    static CommandOption number(const char* name, int& value, int lowest, int highest) {
        return {name, nullptr, nullptr, &value, lowest, highest, {}};
    }
    static CommandOption read(const char* name, Reader reader) {
        return {name, nullptr, nullptr, nullptr, 0, 0, std::move(reader)};
    }

    const char* name;
    bool* flagValue;
    std::string* textValue;
    int* numberValue;
    int lowest = 0, highest = 0;
    Reader reader;
};

// Reads a command's arguments: each option as it is declared, every other argument into
// operands, in order. False with a one-line reason for an unknown option, a missing value
// or a number out of its range.
bool parseCommandLine(int argc, const char* const argv[], const std::vector<CommandOption>& options,
                      std::vector<std::string>& operands, std::string& error);

// The one operand a command takes; false with a reason (named as what) for none or more.
bool singleOperand(const std::vector<std::string>& operands, const char* what, std::string& operand,
                   std::string& error);

// The usage lines of a command ("render", "view", ...), each starting "usage: " or its
// indent and ending in a line break; the program's own for an unknown command.
std::string usageOf(const std::string& command);

// Says "kelmira COMMAND: problem" and the command's usage on standard error; returns
// UsageErrorStatus.
int usageError(const std::string& command, const std::string& problem);

// True when --help is among the arguments after the command.
bool asksForHelp(int argc, const char* const argv[]);

// The help of a command, or of the program for an empty command, on standard output.
void printHelp(const std::string& command);

// "kelmira " and the version of the module's version resource.
std::string versionLine();
