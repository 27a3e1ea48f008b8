// Files of a test's own, for the tests that run whole games: a path in the temporary folder
// that no other test uses (ctest runs the tests in parallel processes), and a text file read
// back line by line.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testfiles {

// "<temporary folder>/perumia_<test>_<pid>_<name>".
inline std::string TempPath(const std::string& name) {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return (std::filesystem::temp_directory_path() / ("perumia_" + test + "_" + std::to_string(getpid()) + "_" + name))
        .string();
}

// The file's lines without their line breaks; none for a file that cannot be read.
inline std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace testfiles
