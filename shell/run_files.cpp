/*
 * Goes through the list once, holding each file against those before it and then, if it is to be
 * written, asking whether it can be. The first trouble found ends the check, so `error` holds one
 * reason at most; an entry with an empty path is passed over.
 */
#include "shell/run_files.h"

#include <cstring>

#include "platform/file.h"

bool CheckRunFiles(const std::vector<RunFile>& files, std::string& error) {
    for (size_t i = 0; i < files.size(); ++i) {
        const RunFile& file = files[i];
        if (file.path.empty()) continue;
        for (size_t j = 0; j < i; ++j) {
            const RunFile& other = files[j];
            // Two options that only read may share a file; a clash needs a writer on one side.
            if (other.path.empty() || (!file.written && !other.written)) continue;
            if (platform::SameFile(file.path.c_str(), other.path.c_str())) {
                error = std::string(other.option) + " and " + file.option + " name the same file " +
                        platform::QuotedName(file.path) + ": the run would write over what it " +
                        (file.written && other.written ? "writes" : "reads");
                return false;
            }
        }
        int reason = 0;
        if (file.written && !platform::CanWrite(file.path.c_str(), reason)) {
            error = std::string(file.option) + ": cannot write " + platform::QuotedName(file.path) + " (" +
                    std::strerror(reason) + ")";
            return false;
        }
    }
    return true;
}
