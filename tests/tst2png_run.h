// The converter's test fixture: a scratch folder, and tst2png run in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "programs.h"
#include "tileset_files.h"

#ifndef TST2PNG_PATH
#error "TST2PNG_PATH names the converter under test"
#endif

class Tst2png : public testing::Test {
 protected:
  fixture::Outcome run(const std::string& arguments) {
    return fixture::runCommand(std::string(TST2PNG_PATH) + " " + arguments, dir_.path(""));
  }
  std::string write(const std::string& name, const fixture::Bytes& bytes) {
    return dir_.write(name, bytes);
  }
  std::string path(const std::string& name) { return dir_.path(name); }
  // The files in the scratch folder.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path(""))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fixture::ScratchDir dir_;
};
