// Whether a staged output left its temporary file behind anywhere below a
// folder; the names are the ones the program itself gives its temporaries.
#pragma once

#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline ::testing::AssertionResult NoTemporaryLeft(const std::filesystem::path& folder) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (IsTemporaryName(e.path().filename().string()))
            return ::testing::AssertionFailure() << "temporary left behind: " << e.path();
    return ::testing::AssertionSuccess();
}
