/*
 * Parses halvora-render's command line into RenderOptions and produces its help and version text.
 * renderOptionTable builds the option table, whose handlers write straight into the RenderOptions
 * given, so one table serves both cli::parse and cli::describe. parseCommandLine runs it, rejects
 * --steady combined with --block and, unless an informational flag was set, takes INPUT and OUTPUT
 * from the positional arguments. The parse functions turn single argument strings into values and
 * return an empty optional on bad text; paramOption and onOption wrap two of them as options.
 */
#include "RenderOptions.h"

#include "HalvoraVocabulary.h"
#include "hosting/HostBlock.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace halvora
{

namespace
{
    /** "none, range, voice, key or scale" */
    juce::String onTargetList()
    {
        juce::String list;

        // The first name has no separator, the last is preceded by " or " and the rest by ", ";
        // with a single name, only that name is printed.
        for (size_t t = 0; t < onTargetNames.size(); ++t)
            list << (t == 0 ? "" : t + 1 == onTargetNames.size() ? " or "
                                                                 : ", ")
                 << onTargetNames[t];

        return list;
    }

    cli::Option::Handler storeIn (juce::String& field)
    {
        // The handler holds a reference to the field, so the options object must outlive any parse
        // that uses the table; an empty return means success.
        return [&field] (const juce::String&, const juce::String& value) {
            field = value;
            return juce::String();
        };
    }

    cli::Option::Handler raise (bool& flag)
    {
        return [&flag] (const juce::String&, const juce::String&) {
            flag = true;
            return juce::String();
        };
    }

    /** Every option of halvora-render, in the order --help lists them. */
    cli::OptionTable renderOptionTable (RenderOptions& opts)
    {
        // blockSizeGiven records that --block was typed, so parseCommandLine can reject it
        // together with --steady.
        const auto setBlockSize = [&opts] (const juce::String&, const juce::String& value) {
            const auto n = parseInteger (value);

            if (! n || *n < 1 || *n > halvora::largestHostBlock)
                return "block size must be a whole number from 1 to " + juce::String (halvora::largestHostBlock) + ", got '" + value
                     + "'";

            opts.blockSize = static_cast<int> (*n);
            opts.blockSizeGiven = true;
            return juce::String();
        };

        const auto setBits = [&opts] (const juce::String&, const juce::String& value) {
            const auto n = parseInteger (value);

            // Only 16, 24 and 32 are accepted; any other whole number or non-number is an error.
            if (! n || (*n != 16 && *n != 24 && *n != 32))
                return "--bits must be 16, 24 or 32, got '" + value + "'";

            opts.bits = static_cast<int> (*n);
            return juce::String();
        };

        // The entries appear in --help in this order.
        return {
            paramOption (opts.params, "set a parameter before processing (repeatable); VALUE is the\n"
                                      "plain value, or for a choice its text (\"F#\") or index"),
            onOption (opts.onTarget),
            { nullptr, "--block", "N",
              "samples per processBlock call (default 512, 1 to " + juce::String (halvora::largestHostBlock) + ")", setBlockSize },
            { nullptr, "--steady", nullptr,
              "run as Halvora Steady: blocks that cover the whole range, their\n"
              "length chosen for the range and the input's rate (--list-ranges);\n"
              "the end is padded with silence and the output stays aligned",
              raise (opts.steady) },
            { nullptr, "--state", "FILE", "restore a saved state (raw block or .aupreset) before the -p settings", storeIn (opts.statePath) },
            { nullptr, "--save-state", "FILE", "write the state after the settings (.aupreset: as an Audio Unit preset)",
              storeIn (opts.saveStatePath) },
            { nullptr, "--bits", "16|24|32", "output sample format; 32 is IEEE float (default)", setBits },
            { nullptr, "--pitch-csv", "FILE", "write what the pitch stages did, one row per block", storeIn (opts.pitchCsvPath) },
            { nullptr, "--pitch-plot", "FILE.png", "draw the same: detected, smoothed and corrected pitch", storeIn (opts.pitchPlotPath) },
            { nullptr, "--list-params", nullptr, "print the eleven parameters", raise (opts.listParams) },
            { nullptr, "--list-ranges", nullptr, "print the vocal ranges, the shortest block in which the pitch\n"
                                                 "detector finds a pitch and the block that covers the whole\n"
                                                 "range (--steady's), at 44.1, 48 and 96 kHz",
              raise (opts.listRanges) },
            { "-q", "--quiet", nullptr, "no progress output", raise (opts.quiet) },
            { nullptr, "--demo", nullptr, "use the built-in demo vocal as input", raise (opts.demo) },
            { nullptr, "--demo-input", "FILE", "with --demo, also write the demo vocal itself to FILE", storeIn (opts.demoInputPath) },
            { "-h", "--help", nullptr, "print this help", raise (opts.help) },
            { nullptr, "--version", nullptr, "print the version", raise (opts.version) },
        };
    }

    /** Which files the positional arguments name, once the options are read. */
    juce::String takeFiles (RenderOptions& opts, const juce::StringArray& positional)
    {
        // Only saving a state (no audio) needs no files at all.
        if (positional.isEmpty() && opts.saveStatePath.isNotEmpty() && ! opts.demo)
            return {};

        // --demo needs one positional argument (OUTPUT); otherwise two are required (INPUT and
        // OUTPUT).
        if (positional.size() != (opts.demo ? 1 : 2))
            return opts.demo ? "--demo takes exactly one OUTPUT file" : "expected INPUT and OUTPUT files";

        for (const auto& path : positional)
            if (path.isEmpty())
                return "empty file name";

        // With --demo, inputPath stays empty; the output is always the last positional argument.
        opts.inputPath = opts.demo ? juce::String() : positional[0];
        opts.outputPath = positional[positional.size() - 1];
        return {};
    }
}

//==============================================================================
std::optional<double> parseNumber (const juce::String& text)
{
    const auto s = text.trim();

    // Anything longer than 64 characters is rejected before conversion.
    if (s.isEmpty() || s.length() > 64)
        return std::nullopt;

    // Plain decimal only: no hex, no "inf"/"nan", no trailing garbage.
    for (auto c : s)
        if (! (juce::CharacterFunctions::isDigit (c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;

    const auto utf8 = s.toStdString();
    char* end = nullptr;
    errno = 0;
    // strtod then settles what the character check let through: "1e-3" gives 0.001, "1.2.3" stops
    // early and fails the end check, "--1" converts nothing, and "1e999" overflows to infinity and
    // fails isfinite.
    const auto value = std::strtod (utf8.c_str(), &end);

    if (end == utf8.c_str() || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<long long> parseInteger (const juce::String& text)
{
    const auto s = text.trim();

    // At most 18 characters, sign included, so any accepted digit string fits in a long long.
    if (s.isEmpty() || s.length() > 18)
        return std::nullopt;

    const auto utf8 = s.toStdString();
    char* end = nullptr;
    errno = 0;
    const auto value = std::strtoll (utf8.c_str(), &end, 10);

    // Trailing text such as "12abc" leaves end short of the terminator and is rejected.
    if (end == utf8.c_str() || *end != '\0' || errno != 0)
        return std::nullopt;

    return value;
}

std::optional<int> parseOnButton (const juce::String& name)
{
    const auto lower = name.trim().toLowerCase();

    // A name or its index as digits both match, so "0" selects the first target; the input is
    // lowercased, so the stored names match only if they are lowercase too.
    for (int t = 0; t < static_cast<int> (onTargetNames.size()); ++t)
        if (lower == onTargetNames[static_cast<size_t> (t)] || lower == juce::String (t))
            return t;

    return std::nullopt;
}

std::optional<ParamSetting> parseParamArgument (const juce::String& text)
{
    // Splits at the first '=', so "a=b=c" gives ID "a" and value "b=c"; both sides are trimmed, so
    // " key = F# " gives "key" and "F#".
    if (! text.containsChar ('=') || text.startsWithChar ('='))
        return std::nullopt;

    return ParamSetting { text.upToFirstOccurrenceOf ("=", false, false).trim(),
                          text.fromFirstOccurrenceOf ("=", false, false).trim() };
}

cli::Option paramOption (juce::Array<ParamSetting>& settings, const juce::String& help)
{
    // spelled is the option as the user typed it ("-p" or "--param"), so the error quotes their
    // own spelling.
    return { "-p", "--param", "ID=VALUE", help, [&settings] (const juce::String& spelled, const juce::String& value) {
                const auto setting = parseParamArgument (value);

                if (! setting)
                    return "expected ID=VALUE after " + spelled + ", got '" + value + "'";

                settings.add (*setting);
                return juce::String();
            } };
}

cli::Option onOption (int& onTarget)
{
    // The help text and the error both list the accepted names through onTargetList.
    return { nullptr, "--on", "BUTTON", "press an ON button: " + onTargetList(), [&onTarget] (const juce::String&, const juce::String& value) {
                const auto target = parseOnButton (value);

                if (! target)
                    return "unknown ON button '" + value + "' (use " + onTargetList() + ")";

                onTarget = *target;
                return juce::String();
            } };
}

//==============================================================================
ParseResult parseCommandLine (const juce::StringArray& args)
{
    ParseResult result;
    juce::StringArray positional;

    // cli::parse returns an error text, or nothing on success.
    if (auto error = cli::parse (renderOptionTable (result.options), args, positional))
        result.error = *error;
    else if (result.options.steady && result.options.blockSizeGiven)
        result.error = "--steady chooses the block itself; leave out --block";
    else if (! (result.options.help || result.options.version || result.options.listParams || result.options.listRanges))
        result.error = takeFiles (result.options, positional);

    return result;
}

juce::String usageText()
{
    // The table needs a RenderOptions to bind its handlers to, but describe only reads the option
    // text.
    RenderOptions unused;

    // GNU layout (Usage, or, Options), which is also what the manual page is generated from.
    return "Usage: halvora-render [options] INPUT OUTPUT\n"
           "  or:  halvora-render --demo [options] OUTPUT\n"
           "Runs the Halvora vocal effect over an audio file block by block, as a host would,\n"
           "and writes the result.\n"
           "\n"
           "Options:\n"
         + cli::describe (renderOptionTable (unused))
         + "\n"
           "Input: WAV, AIFF or FLAC, mono or stereo. Output format follows OUTPUT's extension\n"
           "(.wav, .aif/.aiff, .flac).\n";
}

juce::String versionText()
{
    // The version line names the JUCE version from its major, minor and build-number macros.
    return juce::String ("halvora-render ") + HALVORA_VERSION_STRING + " (JUCE " + juce::String (JUCE_MAJOR_VERSION) + "."
         + juce::String (JUCE_MINOR_VERSION) + "." + juce::String (JUCE_BUILDNUMBER) + ")\n";
}

} // namespace halvora
