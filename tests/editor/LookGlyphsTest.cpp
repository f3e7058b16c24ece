// Every text the editor draws comes out in real glyphs: Poppins, the symbol font for what Poppins
// lacks, or a drawn icon; never the missing-glyph box.
#include "tests/TestSupport.h"
#include "editor/look/Look.h"

#include <regex>

namespace
{
// Decodes a C++ string literal body (escapes \xNN, \", \\, \n, \t; adjacent-literal splits
// already joined) into UTF-8 text.
juce::String decodeLiteral (const std::string& body)
{
    // Collected as bytes, since one character can take several \x escapes: \xc3\x81 only becomes a
    // letter when both are read together as UTF-8 at the end.
    std::string bytes;
    for (size_t i = 0; i < body.size(); ++i)
    {
        char c = body[i];
        // A backslash that ends the body has nothing to escape and is kept as it is.
        if (c == '\\' && i + 1 < body.size())
        {
            char n = body[++i];
            if (n == 'x')
            {
                size_t j = i + 1;
                int value = 0, digits = 0;
                // Reads at most two hex digits, one byte's worth: c3 gives 12 * 16 + 3 = 195.
                while (j < body.size() && digits < 2 && std::isxdigit ((unsigned char) body[j]))
                {
                    value = value * 16 + std::stoi (std::string (1, body[j]), nullptr, 16);
                    ++j; ++digits;
                }
                bytes += (char) value;
                // Stops on the last digit, because the loop's own ++i then moves on to the next
                // character.
                i = j - 1;
            }
            else if (n == 'n') bytes += '\n';
            else if (n == 't') bytes += '\t';
            else bytes += n;
        }
        else
        {
            bytes += c;
        }
    }
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

// Gives a glyph's shape as text, so two glyphs can be compared as strings. If the typeface returns
// no glyph at all, the result is the text of an empty path.
juce::String outlineOf (juce::Typeface& typeface, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    juce::Path path;
    if (! glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), path);
    return path.toString();
}

// Every string literal of the editor's sources, with the file it came from.
std::vector<std::pair<juce::String, juce::String>> editorLiterals()
{
    std::vector<std::pair<juce::String, juce::String>> result;
    const auto root = qltest::hostPath (QUELD_SOURCE_DIR).getChildFile ("editor");
    // A body is a run of ordinary characters or backslash pairs. Taking the pair as a unit keeps
    // an escaped quote from ending the literal early.
    const std::regex literal (R"re("((?:[^"\\\n]|\\.)*)")re");
    const std::regex joined (R"re("\s*")re"); // "\xc3\x81" "CIDO" is one literal

    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*.cpp;*.h"))
    {
        juce::StringArray lines;
        file.readLines (lines);
        for (auto line : lines)
        {
            // Skips includes, whose paths are never drawn, and lines that are only a comment.
            // Quoted text in a comment behind code is still collected.
            if (line.trimStart().startsWith ("#include") || line.trimStart().startsWith ("//"))
                continue;
            // Joining comes before matching, so that a character whose bytes are spread over two
            // adjacent literals is decoded whole. It works line by line, so literals continued on
            // the next line are checked as separate texts. The result needs a name because the
            // regex iterator keeps pointing into it.
            auto text = std::regex_replace (line.toStdString(), joined, "");
            for (std::sregex_iterator it (text.begin(), text.end(), literal), end; it != end; ++it)
                result.emplace_back (decodeLiteral ((*it)[1].str()), file.getFileName());
        }
    }
    return result;
}
} // namespace

TEST (LookGlyphs, EveryTextLiteralOfTheEditorHasRealGlyphs)
{
    auto* gfx = zep::SharedGfx::getInstance();
    ASSERT_NE (gfx, nullptr);

    const auto literals = editorLiterals();
    // Without this a wrong source folder would give an empty list, and the loops below would pass
    // without checking anything.
    ASSERT_GT (literals.size(), 20u) << "the editor's sources were not found under " << QUELD_SOURCE_DIR;

    int nonAscii = 0;
    for (const auto& [text, file] : literals)
    {
        for (int weight = 0; weight <= 2; ++weight)
        {
            const auto f = zep::font (14.0f, weight);
            juce::GlyphArrangement glyphs;
            zep::layoutLine (glyphs, text, f, 0.0f, 0.0f);

            int k = 0;
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++k)
            {
                const auto c = p.getAndAdvance();
                // Control characters such as a line break have no glyph to look for, but they
                // still count in the length comparison after the loop.
                if (c < 0x20)
                    continue;
                if (c >= 0x80)
                    ++nonAscii;
                const bool poppins = gfx->hasGlyph (*f.getTypefacePtr(), c);
                // A character passes if Poppins has it, if it is drawn as an icon, or if the
                // symbol font has it.
                const bool real = poppins || zep::isIconCharacter (c) || gfx->hasGlyph (*gfx->symbols, c);
                EXPECT_TRUE (real) << "missing glyph U+" << juce::String::toHexString ((int) c).toStdString()
                                   << " in \"" << text << "\" (" << file << ")";

                // What Poppins draws is not its missing-glyph box.
                if (poppins && c != ' ')
                {
                    // 0xe0ff stands for a character the font lacks, as the next test confirms for
                    // the regular, bold and symbol fonts, so its outline is the missing-glyph box.
                    EXPECT_NE (outlineOf (*f.getTypefacePtr(), c), outlineOf (*f.getTypefacePtr(), 0xe0ff))
                        << "U+" << juce::String::toHexString ((int) c) << " in \"" << text << "\"";
                }
            }
            // Layout must yield one glyph per character, so a character taken from another font is
            // neither dropped nor doubled.
            EXPECT_EQ (glyphs.getNumGlyphs(), text.length()) << text;
        }
    }
    // Shows that the scan did meet characters beyond ASCII; with plain text alone the fallbacks
    // would go untested.
    EXPECT_GT (nonAscii, 0);
}

TEST (LookGlyphs, SymbolsPoppinsLacksComeFromTheSymbolFontOrAnIcon)
{
    auto* gfx = zep::SharedGfx::getInstance();
    ASSERT_NE (gfx, nullptr);

    // The symbols the window shows that Poppins has no glyph for.
    const auto symbols = juce::String::fromUTF8 ("\xe2\x9a\xa1\xe2\x86\xb6\xe2\x86\xb7\xe2\x9a\x99\xe2\x86\xbb\xe2\x86\xba"
                                                 "\xe2\x9f\xb2\xe2\x87\xb2\xe2\xa4\x93\xe2\x9c\xa6\xe2\x97\x8f\xf0\x9f\x94\x92"
                                                 "\xe2\x96\xbe\xe2\x87\x95");
    const auto f = zep::font (14.0f, 2);
    for (auto p = symbols.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto hex = juce::String::toHexString ((int) c);
        EXPECT_FALSE (gfx->hasGlyph (*f.getTypefacePtr(), c)) << "Poppins has U+" << hex << " after all";

        // Drawn through the panels' text function it shows ink, and not the box Poppins alone draws.
        const auto text = juce::String::charToString (c);
        // Paints the character in the same 40 x 40 area either through qlui::drawText, with its
        // fallbacks, or with Poppins alone, which gives the box to compare against.
        auto render = [&] (bool poppinsOnly)
        {
            juce::Image image (juce::Image::ARGB, 40, 40, true);
            juce::Graphics g (image);
            if (poppinsOnly)
            {
                g.setColour (juce::Colours::white);
                g.setFont (f);
                g.drawText (text, juce::Rectangle<float> (0, 0, 40, 40), juce::Justification::centred, false);
            }
            else
            {
                qlui::drawText (g, text, { 0, 0, 40, 40 }, 14.0f, 2, juce::Colours::white, juce::Justification::centred);
            }
            return image;
        };
        const auto real = render (false), box = render (true);
        int ink = 0, differing = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                ink += real.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
                differing += std::abs ((int) real.getPixelAt (x, y).getAlpha() - (int) box.getPixelAt (x, y).getAlpha()) > 100 ? 1 : 0;
            }
        // Ink alone proves little, since the missing-glyph box has ink as well; the picture must
        // also differ clearly from the Poppins one. Only alpha differences above 100 count, which
        // leaves out faint edge pixels.
        EXPECT_GT (ink, 4) << "U+" << hex;
        EXPECT_GT (differing, 4) << "U+" << hex << " looks like the missing-glyph box";
    }

    // A character no embedded font has is reported missing by every one of them.
    for (juce::juce_wchar c : { (juce::juce_wchar) 0x1f512, (juce::juce_wchar) 0xe0ff, (juce::juce_wchar) 0x4e2d })
    {
        EXPECT_FALSE (gfx->hasGlyph (*gfx->regular, c));
        EXPECT_FALSE (gfx->hasGlyph (*gfx->bold, c));
        EXPECT_FALSE (gfx->hasGlyph (*gfx->symbols, c));
    }
    EXPECT_FALSE (gfx->hasGlyph (*gfx->icons, 0x4e2d));
    // The counterpart to the checks above: a hasGlyph that answered false to everything would pass
    // those but fail here.
    EXPECT_TRUE (gfx->hasGlyph (*gfx->symbols, 0x26a1));

    // Spanish letters and the usual punctuation are Poppins' own.
    const auto letters = juce::String::fromUTF8 ("\xc3\x81\xc3\x89\xc3\x8d\xc3\x93\xc3\x9a\xc3\x91\xc3\xa1\xc3\xa9\xc3\xad\xc3\xb3\xc3\xba\xc3\xb1\xc2\xb1");
    // Checked in weight 2 only, the font f from above; the literal test covers all three weights.
    for (auto p = letters.getCharPointer(); ! p.isEmpty();)
        EXPECT_TRUE (gfx->hasGlyph (*f.getTypefacePtr(), p.getAndAdvance()));
}
