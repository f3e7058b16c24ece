/*
 * Checks that typed seed text turns into a number from 1 to 9999, taken from its leading digits,
 * with 1 when there are none.
 */
#include "tests/TestSupport.h"

#include "editor/face/ContentInput.h"

TEST (DialogsSeedText, ReadsTheLeadingNumberAndClampsIt)
{
    // Reading stops at the first character that is no digit, so \"4 2\" gives 4; a number too long
    // for an int still ends at 9999.
    const struct { const char* text; int seed; } cases[] = {
        { "42", 42 }, { "0", 1 }, { "-7", 1 }, { "abc", 1 }, { "12345", 9999 }, { " 58x", 58 },
        { "", 1 }, { "+9999", 9999 }, { "\t 7", 7 }, { "99999999999999999999", 9999 }, { "1", 1 }, { "4 2", 4 }
    };
    for (const auto& c : cases)
        EXPECT_EQ (qlui::parseSeedText (c.text), c.seed) << "'" << c.text << "'";
}
