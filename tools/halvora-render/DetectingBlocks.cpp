/*
 * Builds the text reports on how block length limits the pitch detector. There are two tables,
 * each giving every vocal range's span in Hz beside one value per common sample rate, and a
 * one-line warning for a chosen block size, range and rate. rangeTable lays out the header and
 * rows in fixed-width columns and asks a caller-supplied cell function for each value.
 * describeRanges fills one table from shortestDetectingBlock and one from wholeRangeBlock and
 * joins them with a blank line. shortBlockWarning compares a block size with
 * shortestDetectingBlock and returns an empty string when the block is long enough.
 */
#include "DetectingBlocks.h"

#include "HalvoraVocabulary.h"
#include "dsp/stages/PitchTracking.h"

namespace halvora
{

namespace
{
    /** The rates hosts most often run at, one column each. */
    constexpr double listedRates[] { 44100.0, 48000.0, 96000.0 };

    // Column widths in characters; paddedLeft and paddedRight only pad, so a longer value is not
    // cut but pushes the rest of its row to the right.
    constexpr int nameWidth = 10, lowestWidth = 9, highestWidth = 12, rateWidth = 10;

    /** "261.6", "784", "44.1": at most `decimals` places, without trailing zeros. */
    juce::String plainNumber (double value, int decimals)
    {
        // With decimals of at least one, JUCE writes a decimal point, so only fractional zeros are
        // trimmed: 48.0 at one place is "48.0", then "48.", then "48".
        return juce::String (value, decimals).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }

    juce::String rangeName (int rangeIndex)
    {
        // rangeNames is indexed without a bounds check, so rangeIndex must be a valid row of it.
        return rangeNames[static_cast<size_t> (rangeIndex)];
    }
}

namespace
{
    /** One table: a row per range with its span, a column per listed rate, `cell` giving
        what stands at a range and rate.
    */
    template <typename Cell>
    juce::String rangeTable (const juce::String& title, Cell&& cell)
    {
        const auto spanWidth = nameWidth + lowestWidth + highestWidth;
        // The title is indented past the three span columns plus two (10 + 9 + 12 + 2 = 33
        // characters), so it sits over the rate columns.
        auto table = juce::String().paddedRight (' ', spanWidth + 2) + title + "\n";
        table << juce::String ("range").paddedRight (' ', nameWidth) << juce::String ("lowest Hz").paddedLeft (' ', lowestWidth)
              << juce::String ("highest Hz").paddedLeft (' ', highestWidth);

        // Each rate heading is in kHz to one place: 44100 gives "44.1 kHz" and 48000 gives "48
        // kHz", right-aligned in 10 characters.
        for (const auto rate : listedRates)
            table << (plainNumber (rate / 1000.0, 1) + " kHz").paddedLeft (' ', rateWidth);

        table << "\n";

        // One row per vocalRanges entry, named from rangeNames at the same index, so rangeNames
        // needs at least as many entries.
        for (int r = 0; r < static_cast<int> (vocalRanges.size()); ++r)
        {
            const auto& range = vocalRanges[static_cast<size_t> (r)];
            table << rangeName (r).paddedRight (' ', nameWidth) << plainNumber (range.lowestHz, 2).paddedLeft (' ', lowestWidth)
                  << plainNumber (range.highestHz, 2).paddedLeft (' ', highestWidth);

            for (const auto rate : listedRates)
                table << cell (r, rate).paddedLeft (' ', rateWidth);

            table << "\n";
        }

        return table;
    }
}

juce::String describeRanges()
{
    const auto shortest = rangeTable ("shortest detecting block, samples", [] (int r, double rate) {
        // An empty result means no block length finds this range's pitch at this rate, and the
        // cell then reads "none".
        const auto block = shortestDetectingBlock (r, rate);
        return block ? juce::String (*block) : juce::String ("none");
    });

    const auto whole = rangeTable ("whole-range block (Halvora Steady's latency), samples",
                                   [] (int r, double rate) { return juce::String (wholeRangeBlock (r, rate)); });

    return shortest + "\n" + whole;
}

juce::String shortBlockWarning (int blockSize, int rangeIndex, double sampleRate)
{
    const auto shortest = shortestDetectingBlock (rangeIndex, sampleRate);
    // Shown to at most three places, so 44100.0 prints as "44100 Hz".
    const auto rate = plainNumber (sampleRate, 3) + " Hz";

    // With no detecting block at any length, the warning is given whatever blockSize is.
    if (! shortest)
        return "the pitch detector finds no " + rangeName (rangeIndex) + " pitch at " + rate
             + " in a block of any length: no pitch will be corrected";

    // An empty string means no warning. For example, if the shortest block is 1024, a block of
    // 1024 or more passes and a block of 512 gets the message below.
    if (blockSize >= *shortest)
        return {};

    return "block " + juce::String (blockSize) + " is shorter than " + juce::String (*shortest)
         + " samples, the shortest in which the pitch detector finds a " + rangeName (rangeIndex) + " pitch at "
         + rate + ": no pitch will be corrected";
}

} // namespace halvora
