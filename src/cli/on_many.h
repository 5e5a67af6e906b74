// A command over many controllers: the words of each child, and the rack run over them.
#pragma once

#include "cli/invocation.h"
#include "cli/rack.h"

#include <string>
#include <vector>

namespace cli {

// The words a child takes for one controller: the command's own, the controller, the words
// after it, and the options passed on.
std::vector<std::string> ChildWords(const Options& options, std::vector<std::string> words,
                                    const std::string& resource,
                                    const std::vector<std::string>& after = {});

// Runs the children, a session each; the command's result goes to standard output whatever the
// single session's output was. results, when given, receives each child's result in order.
int OnMany(const Invocation& c, const std::string& command, const std::string& file,
           const std::vector<ChildCommand>& children, std::vector<Result>* results = nullptr);

} // namespace cli
