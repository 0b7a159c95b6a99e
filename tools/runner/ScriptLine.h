#pragma once
// One line of a runner script: parsing, the bounds of every number it
// carries, and the table of commands that --help prints. The parser and the
// help are both made from that one table, so a command cannot be accepted
// without being listed.

#include <optional>
#include <string>
#include <vector>

namespace runner {

struct ScriptCommand {
    std::string verb;  // empty for a blank line or a comment
    std::vector<double> numbers;
    std::string word;  // file name, ad state
};

struct CommandHelp {
    const char* verb;
    const char* arguments;  // as the help shows them
    const char* example;    // a line the parser accepts
    const char* meaning;
};

// Every command, in the order the help lists them.
const std::vector<CommandHelp>& scriptCommands();

// The command lines of --help, one per command.
std::string scriptHelp();

// Parses one line; nullopt with a reason for a malformed one.
std::optional<ScriptCommand> parseScriptLine(const std::string& line, std::string& error);

// A short, printable prefix of script text for a message: a long or binary
// line must not flood the terminal or cut the message short.
std::string quoteScriptText(const std::string& text);

}  // namespace runner
