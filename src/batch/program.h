// What a converter's main does before and around its jobs, the same in
// tst2png and png2tst.
#pragma once

#include <string>

#include "command_line.h"

namespace batch {

// A standard descriptor the program was started without is taken by a
// read-only /dev/null: no file opened later lands on it, and every write to
// it fails, to be reported, instead of going into that file.
void reserveStandardDescriptors();

// The threads to convert on: as many as asked, else one a processor.
int threadsFor(const CommonOptions& options);

// The exit status of a usage error, after saying what is wrong and where to
// look: "PROGRAM: PROBLEM" and a pointer to --help.
int wrongUsage(const char* program, const std::string& problem);

// Whether -o with several inputs names a folder, as it must; false after
// saying so.
bool outputFolderUsable(const char* program, const CommonOptions& options);

// What the command line leaves to do: kRunOn to convert, else the exit
// status once --help, --version or a usage error has been answered.
constexpr int kRunOn = -1;
int answerBeforeRunning(Parsed parsed, const char* program, const char* usage,
                        const std::string& problem);

}  // namespace batch
