#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pelora::testing {

// Runs a shell command and returns its exit status (-1 when it did not exit normally).
inline int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The whole content of a file ("" for a file that cannot be read).
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` in single quotes for the shell (a quote inside is closed, escaped and reopened).
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a shell command writes to its standard output ("" when it cannot be started).
inline std::string CommandOutput(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  ::pclose(pipe);
  return text;
}

// What a run of a command line program gave: exit status, standard output and error.
struct CommandRun {
  int code = -1;
  std::string out;
  std::string err;

  // The standard output's lines, without their line ends.
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The output's "key: value" facts (the last value of each key).
  std::map<std::string, std::string> Facts() const {
    std::map<std::string, std::string> facts;
    for (const std::string& line : OutLines()) {
      const size_t colon = line.find(": ");
      if (colon != std::string::npos) facts[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return facts;
  }
};

// Runs `program` with `args` (already quoted for the shell), its output caught in files of the
// folder `dir`. With a `working_folder` the program runs there (a folder that cannot be entered
// fails the run); the output files stay in `dir`, so a program that lists its working folder
// does not see them.
inline CommandRun RunProgram(const std::string& program, const std::string& args,
                             const std::string& dir, const std::string& working_folder = "") {
  const std::string out = dir + "/stdout";
  const std::string err = dir + "/stderr";
  const std::string enter =
      working_folder.empty() ? "" : "cd " + ShellQuoted(working_folder) + " && ";
  CommandRun run;
  run.code = RunCommand(enter + ShellQuoted(program) + " " + args + " >" + ShellQuoted(out) +
                        " 2>" + ShellQuoted(err));
  run.out = FileText(out);
  run.err = FileText(err);
  return run;
}

}  // namespace pelora::testing
