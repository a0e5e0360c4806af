#pragma once
// A record's shared texts shown as the wide strings they hold, in failures
// and in the messages streamed after an expectation.
#include "common/unitSharedText.h"

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream& operator<<(std::ostream& Stream, const TSharedText& Text)
{
    return Stream << ::testing::PrintToString(Text.str());
}

inline void PrintTo(const TSharedText& Text, std::ostream* Stream)
{
    *Stream << Text;
}
