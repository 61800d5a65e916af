#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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

// What a run of a command line program gave: exit status, standard output and error.
struct CommandRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` (already quoted for the shell), its output caught in files of the
// folder `dir`.
inline CommandRun RunProgram(const std::string& program, const std::string& args,
                             const std::string& dir) {
  const std::string out = dir + "/stdout";
  const std::string err = dir + "/stderr";
  CommandRun run;
  run.code = RunCommand(ShellQuoted(program) + " " + args + " >" + ShellQuoted(out) + " 2>" +
                        ShellQuoted(err));
  run.out = FileText(out);
  run.err = FileText(err);
  return run;
}

}  // namespace pelora::testing
