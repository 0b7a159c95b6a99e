// The runner's script lines: a line is either refused with a reason or
// parsed into a command whose numbers are all finite and within bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/runner/ScriptLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto command = runner::parseScriptLine(line, error);
    if (!command) {
        if (error.empty() || runner::quoteScriptText(line).size() > 48) std::abort();
        return 0;
    }
    for (double number : command->numbers)
        if (!std::isfinite(number) || std::fabs(number) > 100000) std::abort();
    return 0;
}
