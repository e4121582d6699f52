#pragma once
// "ravelin-devsim NAME ARGS...": tools that share the device's drawing code. Built in:
// "frame". Others register from their own source file, as apps do (see app_factory.h):
//
//   namespace { const bool registered = devsim::register_subcommand(
//       "export-templates", "export-templates DIR [--size WxH]", run_export_templates); }
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace devsim {

// Gets the arguments after the name; returns the exit status. A UsageError it throws is
// reported with the usage line and status 2.
using Subcommand = std::function<int(const std::vector<std::string>& args)>;

bool register_subcommand(const std::string& name, const std::string& usage, Subcommand run);
// Null when nobody registered the name.
const Subcommand* find_subcommand(const std::string& name);
std::string subcommand_usage(const std::string& name);
std::vector<std::pair<std::string, std::string>> subcommand_usages();

}  // namespace devsim
