/*
 * Drives the halvora-render command through runRender and checks what it writes and prints. It
 * covers pass-through renders at several channel counts and block sizes, and one-line errors with
 * exit status 2 for bad arguments and 1 for bad files. It also covers clamping of out-of-range
 * settings with warnings, saved state and .aupreset round trips, the demo, the pitch CSV and plot,
 * the short-block warning, --steady, and the --list-params and --list-ranges tables. Most tests
 * work in a TempFolder, and state written with --save-state is loaded into a HalvoraAudioProcessor
 * to read back the parameter values it holds. The bounds cases are built once from
 * testutil::parameterRows and shared by a direct test of applyParameterSetting and a command-line
 * test.
 */
#include "Renderer.h"
#include "helpers/ParameterList.h"
#include "helpers/TestHelpers.h"

#include "HalvoraVocabulary.h"
#include "dsp/stages/PitchTracking.h"
#include "au/AUPresetState.h"
#include "state/PropertyList.h"
#include "state/StateFraming.h"

#include <gtest/gtest.h>

namespace ParamID = halvora::ParamID;

using testutil::readAudio;
using testutil::runRender;
using testutil::TempFolder;
using testutil::writeWav;

namespace
{

/** An .aupreset as a host writes it for Halvora, carrying the given state block (none when
    it is empty).
*/
juce::String presetHolding (const juce::MemoryBlock& state)
{
    // The preset's type, subtype and manufacturer come from the plug-in's own component
    // description, stored as 64-bit integers in the property list.
    const auto description = AUPresetState::halvoraDescription();
    auto dictionary = std::make_unique<juce::DynamicObject>();
    dictionary->setProperty ("version", 0);
    dictionary->setProperty ("type", static_cast<juce::int64> (description.componentType));
    dictionary->setProperty ("subtype", static_cast<juce::int64> (description.componentSubType));
    dictionary->setProperty ("manufacturer", static_cast<juce::int64> (description.componentManufacturer));
    // The data key holds four zero bytes.
    dictionary->setProperty ("data", juce::MemoryBlock (4, true));
    dictionary->setProperty ("name", "held");

    // An empty block leaves the jucePluginState key out altogether, which the nostate.aupreset
    // error case relies on.
    if (! state.isEmpty())
        dictionary->setProperty ("jucePluginState", state);

    // The var takes over the released DynamicObject, and the whole dictionary is written out as
    // property-list text.
    return PropertyList::write (juce::var (dictionary.release()));
}

/** halvora-render with every stage off: the stage that always runs (tone, vibrato, gain)
    is the identity at range Tenor, so this is a pass-through. */
juce::StringArray passThrough (const juce::File& in, const juce::File& out, int block)
{
    // -q keeps a successful run silent; the input path comes before the output path, both after
    // the options.
    return { "-q", "-p", "range=Tenor", "--block", juce::String (block), in.getFullPathName(), out.getFullPathName() };
}

} // namespace

// Parameters are (channel count, block size).
class RenderPassThrough : public testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (RenderPassThrough, FloatWavComesBackWithItsLengthRateAndChannels)
{
    const auto [channels, block] = GetParam();
    TempFolder dir;
    // 5000 samples at 48 kHz: with a block of 333 that is fifteen whole blocks and a last one of 5
    // samples, and with 8192 a single short block.
    const auto input = testutil::makeTestSignal (channels, 5000, 48000.0);
    writeWav (dir.file ("in.wav"), input, 48000.0);

    const auto result = runRender (passThrough (dir.file ("in.wav"), dir.file ("out.wav"), block));
    // The tool's printed output is shown when the exit status is not zero.
    ASSERT_EQ (result.exitCode, 0) << result.output;

    double rate = 0.0;
    const auto output = readAudio (dir.file ("out.wav"), &rate);
    EXPECT_EQ (rate, 48000.0);
    ASSERT_EQ (output.getNumChannels(), channels);
    ASSERT_EQ (output.getNumSamples(), 5000);

    // Every sample must match the input to within 1e-6, so the chain must leave the signal itself
    // unchanged, not only its length.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 5000; ++i)
            ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i), 1.0e-6f) << c << " " << i;
}

// Two channel counts times four block sizes gives eight runs.
INSTANTIATE_TEST_SUITE_P (ChannelsAndBlocks, RenderPassThrough, testing::Combine (testing::Values (1, 2), testing::Values (1, 333, 512, 8192)));

TEST (RenderCommand, ListParamsShowsEveryParameter)
{
    const auto result = runRender ({ "--list-params" });
    EXPECT_EQ (result.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (result.output.trim());
    // The listing must have exactly as many lines as testutil::parameterRows has rows.
    ASSERT_EQ (lines.size(), static_cast<int> (testutil::parameterRows().size()));
    EXPECT_TRUE (lines[0].startsWith (ParamID::formant));
    EXPECT_TRUE (lines[1].contains ("\"Gain (dB)\"") && lines[1].contains ("-24 to 24, step 0.01, default 0"));
    EXPECT_TRUE (lines[9].contains ("C, C#, D")) << lines[9];
}

struct ErrorCase
{
    // Test name; spaces become underscores in the instantiation below.
    const char* what;
    juce::StringArray args; // "IN" and "OUT" stand for the test's files
    // Expected exit status: in this table 2 for argument errors, 1 for input, state and folder
    // errors.
    int status;
    // Text the single output line must contain, usually the offending option, value or file name.
    const char* message;
};

class RenderErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P (RenderErrors, ExitStatusOneLineAndNoOutput)
{
    // Every case gets the same fixture files, so any row can point at any of them.
    TempFolder dir;
    writeWav (dir.file ("in.wav"), testutil::makeTestSignal (1, 2000, 44100.0), 44100.0);
    dir.file ("garbage.wav").replaceWithText ("this is not audio");
    // Four channels, which the four channels case expects to be refused with status 1.
    writeWav (dir.file ("quad.wav"), testutil::makeTestSignal (4, 100, 44100.0), 44100.0);
    // The literal holds embedded NUL bytes, so its length comes from sizeof, minus one to drop the
    // terminating NUL the literal adds.
    const char badText[] = "VC2!\x1e\0\0\0<PARAMS><PARAM id=\"gain\" v\xfe\xff\xff\xf2";
    dir.file ("badutf.bin").replaceWithData (badText, sizeof (badText) - 1);

    // Nested far deeper than any state or preset, as a hostile file would be.
    const auto deepText = "<PARAMS>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</PARAMS>";
    // frame wraps the XML text as a state block; its result is dereferenced without a check, so
    // framing must succeed for this text.
    const auto deepState = *halvora::StateFraming::frame (deepText.toStdString());
    dir.file ("deep.bin").replaceWithData (deepState.getData(), deepState.getSize());
    const auto deepArrays = juce::String::repeatedString ("<array>", 100000) + juce::String::repeatedString ("</array>", 100000);
    // A property list whose arrays nest 100000 deep.
    dir.file ("deep.aupreset").replaceWithText ("<?xml version=\"1.0\"?><plist version=\"1.0\">" + deepArrays + "</plist>");

    // Well-formed presets whose state is what a raw state file may not be.
    dir.file ("deepstate.aupreset").replaceWithText (presetHolding (deepState));
    // 19 is the length of the text, so the block holds exactly those characters and no terminator.
    dir.file ("garbagestate.aupreset").replaceWithText (presetHolding (juce::MemoryBlock ("this is not a state", 19)));
    // An empty block, so this preset has no jucePluginState key.
    dir.file ("nostate.aupreset").replaceWithText (presetHolding ({}));

    juce::StringArray args;
    // Each DIR in an argument becomes the temporary folder's path, so DIR/in.wav names the file
    // written above.
    for (auto a : GetParam().args)
        args.add (a.replace ("DIR", dir.file ("").getFullPathName()));

    const auto result = runRender (args);
    EXPECT_EQ (result.exitCode, GetParam().status) << result.output;
    EXPECT_TRUE (result.output.contains (GetParam().message)) << result.output;
    // Exactly one line of output: the error alone.
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
    // A failed run must neither create out.wav nor make the missing sub folder of the no folder
    // case.
    EXPECT_FALSE (dir.file ("out.wav").exists());
    EXPECT_FALSE (dir.file ("sub").exists());
}

// Argument errors such as a block of 70000 samples or 32-bit FLAC get status 2; files that are
// missing, unreadable or hold bad or deeply nested state get status 1.
const ErrorCase errorCases[] {
    { "unknown option", { "--loud", "DIR/in.wav", "DIR/out.wav" }, 2, "--loud" },
    { "unknown parameter", { "-p", "volume=3", "DIR/in.wav", "DIR/out.wav" }, 2, "volume" },
    { "bad number", { "-p", "gain=loud", "DIR/in.wav", "DIR/out.wav" }, 2, "loud" },
    { "bad choice", { "-p", "key=H", "DIR/in.wav", "DIR/out.wav" }, 2, "'H'" },
    { "block size", { "--block", "70000", "DIR/in.wav", "DIR/out.wav" }, 2, "block size" },
    { "steady with a block", { "--steady", "--block", "512", "DIR/in.wav", "DIR/out.wav" }, 2, "--steady chooses the block itself" },
    { "output format", { "DIR/in.wav", "DIR/out.mp3" }, 2, "out.mp3" },
    { "float flac", { "--bits", "32", "DIR/in.wav", "DIR/out.flac" }, 2, "32-bit" },
    { "missing input", { "DIR/none.wav", "DIR/out.wav" }, 1, "none.wav" },
    { "unreadable input", { "DIR/garbage.wav", "DIR/out.wav" }, 1, "garbage.wav" },
    { "four channels", { "DIR/quad.wav", "DIR/out.wav" }, 1, "quad.wav" },
    { "missing state", { "--state", "DIR/none.bin", "DIR/in.wav", "DIR/out.wav" }, 1, "none.bin" },
    { "bad state", { "--state", "DIR/garbage.wav", "DIR/in.wav", "DIR/out.wav" }, 1, "garbage.wav" },
    { "state not utf8", { "--state", "DIR/badutf.bin", "DIR/in.wav", "DIR/out.wav" }, 1, "badutf.bin" },
    { "deeply nested state", { "--state", "DIR/deep.bin", "DIR/in.wav", "DIR/out.wav" }, 1, "deep.bin" },
    { "deeply nested preset", { "--state", "DIR/deep.aupreset", "DIR/in.wav", "DIR/out.wav" }, 1, "deep.aupreset" },
    { "deeply nested state in a preset", { "--state", "DIR/deepstate.aupreset", "DIR/in.wav", "DIR/out.wav" }, 1, "deepstate.aupreset" },
    { "no state in a preset", { "--state", "DIR/garbagestate.aupreset", "DIR/in.wav", "DIR/out.wav" }, 1, "not a saved Halvora state" },
    { "preset without a state", { "--state", "DIR/nostate.aupreset", "DIR/in.wav", "DIR/out.wav" }, 1, "holds no saved Halvora state" },
    { "no folder", { "DIR/in.wav", "DIR/sub/out.wav" }, 1, "sub" },
};

// Names each instance after its what text, so unknown option becomes unknown_option.
INSTANTIATE_TEST_SUITE_P (Table, RenderErrors, testing::ValuesIn (errorCases),
                          [] (const auto& testInfo) { return juce::String (testInfo.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST (RenderCommand, FailureNeverSpoilsAnExistingOutput)
{
    TempFolder dir;
    // An out.wav already there, which a failed render must leave as it is.
    dir.file ("out.wav").replaceWithText ("precious");
    dir.file ("garbage.wav").replaceWithText ("this is not audio");

    const auto result = runRender ({ dir.file ("garbage.wav").getFullPathName(), dir.file ("out.wav").getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (dir.file ("out.wav").loadFileAsString(), "precious");
    // Only out.wav and garbage.wav remain: the failed render leaves no temporary file in the
    // folder.
    EXPECT_EQ (dir.numFiles(), 2); // no temporary left behind
}

TEST (RenderCommand, OutOfRangeValuesAreClampedWithAWarning)
{
    TempFolder dir;
    // No audio files: the settings go straight to --save-state. gain=40 is above its maximum of 24
    // and key=15 beyond its last index of 11, so both are clamped.
    const auto result = runRender ({ "-p", "gain=40", "-p", "key=15", "--save-state", dir.file ("s.bin").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // Only gain is looked for by name in the output; key's clamp is checked through the saved
    // state.
    EXPECT_TRUE (result.output.contains ("warning") && result.output.contains ("gain")) << result.output;

    HalvoraAudioProcessor processor;
    juce::MemoryBlock data;
    ASSERT_TRUE (dir.file ("s.bin").loadFileAsData (data));
    // The saved file is loaded into a fresh processor to read the values it holds.
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamID::gain)->load(), 24.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamID::key)->load(), 11.0f);
}

/** One parameter's bounds as a user types them, and the values one step (or one index) beyond. */
struct BoundsCase
{
    std::string id;
    std::string minimum;
    std::string maximum;
    // One step outside the range on each side, typed the same way as minimum and maximum.
    std::string below;
    std::string above;
    // The values the parameter must hold after each bound is set or clamped to; compared exactly.
    float minimumHeld;
    float maximumHeld;
};

class RenderBounds : public testing::TestWithParam<BoundsCase>
{
};

// A value equal to a bound is inside the range; one step beyond it is clamped to the bound with a warning.
TEST_P (RenderBounds, EqualIsInsideAndOneStepBeyondWarns)
{
    const auto& c = GetParam();
    // Four tries per parameter: each bound as typed, held with no warning, and a step beyond each,
    // clamped to that bound with one warning.
    const struct
    {
        std::string typed;
        float held;
        bool warns;
    } tries[] {
        { c.minimum, c.minimumHeld, false }, { c.maximum, c.maximumHeld, false }, { c.below, c.minimumHeld, true }, { c.above, c.maximumHeld, true }
    };

    for (const auto& t : tries)
    {
        // A fresh processor for each try, so one try's value cannot carry into the next.
        HalvoraAudioProcessor processor;
        juce::StringArray warnings;
        // applyParameterSetting returns an empty string when it accepts the setting; a clamp adds
        // to warnings instead of failing.
        EXPECT_EQ (halvora::applyParameterSetting (processor, { c.id, t.typed }, warnings), "");
        EXPECT_EQ (warnings.size(), t.warns ? 1 : 0) << c.id << "=" << t.typed << ": " << warnings.joinIntoString ("; ");
        EXPECT_EQ (processor.apvts.getRawParameterValue (juce::String (c.id))->load(), t.held) << c.id << "=" << t.typed;
    }
}

/** A number as a user types it: six decimals at most, no trailing zeros. */
std::string typed (double value)
{
    // Six decimals, then trailing zeros and a bare point trimmed: 24 gives 24.000000, then 24.,
    // then 24; -24.01 gives -24.01.
    return juce::String (value, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".").toStdString();
}

// The ranges and steps of every parameter, from the table; a choice's bounds are its first
// and last index, and one index beyond.
std::vector<BoundsCase> everyParametersBounds()
{
    std::vector<BoundsCase> cases;

    for (const auto& row : testutil::parameterRows())
    {
        // Worked in double so the step beyond a bound is not rounded to float first; gain, from
        // -24 to 24 by 0.01, gives -24.01 and 24.01.
        const double minimum = row.minimum, maximum = row.maximum, step = row.step;
        cases.push_back ({ row.id, typed (minimum), typed (maximum), typed (minimum - step), typed (maximum + step),
                           row.minimum, row.maximum });
    }

    return cases;
}

// Built once at static initialisation and shared with BoundsWarnOnlyOutside below.
const auto boundsCases = everyParametersBounds();

INSTANTIATE_TEST_SUITE_P (EveryParameter, RenderBounds, testing::ValuesIn (boundsCases),
                          [] (const auto& testInfo) { return testInfo.param.id; });

// The same through the command line: every parameter at its minimum, then at its maximum, says
// nothing; every one a step outside names itself in a warning of its own.
TEST (RenderCommand, BoundsWarnOnlyOutside)
{
    // which picks one of the four typed fields through a pointer to member, so one command sets
    // every parameter at its minimum, maximum, below or above.
    const auto run = [] (std::string BoundsCase::*which) {
        TempFolder dir;
        // --save-state with no audio files, so the run only applies and clamps the settings.
        juce::StringArray args { "--save-state", dir.file ("s.bin").getFullPathName() };

        for (const auto& c : boundsCases)
            args.addArray ({ "-p", juce::String (c.id) + "=" + (c.*which) });

        return runRender (args);
    };

    for (auto which : { &BoundsCase::minimum, &BoundsCase::maximum })
    {
        const auto result = run (which);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        // At the bounds exactly, not one warning is printed.
        EXPECT_FALSE (result.output.contains ("warning")) << result.output;
    }

    for (auto which : { &BoundsCase::below, &BoundsCase::above })
    {
        const auto result = run (which);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        const auto lines = juce::StringArray::fromLines (result.output.trim());
        // One warning line per parameter, no more.
        ASSERT_EQ (lines.size(), static_cast<int> (boundsCases.size())) << result.output;

        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE (lines[i].startsWith ("halvora-render: warning: " + juce::String (boundsCases[static_cast<size_t> (i)].id) + " "))
                << lines[i];
    }
}

// What --version prints: the version the plug-in carries (the one hosts and the package see)
// and the JUCE release it was built with.
TEST (RenderCommand, FlushesAsThePlugInsDoSoNoSubnormalSampleIsWritten)
{
    // A float WAV keeps every bit of what the voice chain gave, the smallest numbers too.
    const auto played = testutil::renderThroughRenderer (testutil::makeBurstThenSilence (2, 96000, 48000.0), 48000.0,
                                                         { "-q", "--block", "512" });
    // 96000 samples on two channels at 48 kHz; not one output sample may be subnormal.
    EXPECT_EQ (testutil::countSubnormal (played), 0);
}

TEST (RenderCommand, VersionNamesItselfTheVersionAndJuce)
{
    const auto result = runRender ({ "--version" });
    EXPECT_EQ (result.exitCode, 0);
    // The output is exactly the tool name, the plug-in's version and JUCE's major, minor and build
    // numbers, with a newline at the end and nothing more.
    EXPECT_EQ (result.output, juce::String ("halvora-render ") + JucePlugin_VersionString + " (JUCE "
                                  + juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "."
                                  + juce::String (JUCE_BUILDNUMBER) + ")\n");
    // The version must hold only digits and dots and split into three dot-separated parts, as
    // 1.2.3 would.
    EXPECT_EQ (juce::String (JucePlugin_VersionString).retainCharacters ("0123456789.").length(),
               juce::String (JucePlugin_VersionString).length());
    EXPECT_EQ (juce::StringArray::fromTokens (JucePlugin_VersionString, ".", "").size(), 3);
}

TEST (RenderCommand, StateRoundTripAndSettingsOnTop)
{
    TempFolder dir;
    // The first run saves gain, scale, key and morvel with no audio files.
    const auto first = runRender ({ "-p", "gain=-6.5", "-p", "scale=Dorian", "-p", "key=3", "-p", "morvel=0.25",
                                    "--save-state", dir.file ("a.bin").getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.output;

    // Restoring, then one -p on top, then saving again.
    const auto second = runRender ({ "--state", dir.file ("a.bin").getFullPathName(), "-p", "key=G",
                                     "--save-state", dir.file ("b.bin").getFullPathName() });
    ASSERT_EQ (second.exitCode, 0) << second.output;

    HalvoraAudioProcessor processor;
    juce::MemoryBlock data;
    ASSERT_TRUE (dir.file ("b.bin").loadFileAsData (data));
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParamID::gain)->load(), -6.5f);
    // Dorian is held as choice index 2.
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamID::scale)->load(), 2.0f);
    // key=G, given after the restore, replaces the saved key of 3; G is held as index 7.
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamID::key)->load(), 7.0f);
    // Settings not given again come through the restore unchanged.
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParamID::morvel)->load(), 0.25f);
}

TEST (RenderCommand, AnAupresetRestoresWhatItsRawStateRestores)
{
    TempFolder dir;
    HalvoraAudioProcessor saved;
    testutil::setPlain (saved, ParamID::gain, -6.5f);
    testutil::setPlain (saved, ParamID::scale, 2.0f);
    testutil::setPlain (saved, ParamID::morvel, 0.25f);
    juce::MemoryBlock state;
    // The state comes from a processor, so the raw file and the preset carry the same bytes.
    saved.getStateInformation (state);
    ASSERT_TRUE (dir.file ("raw.bin").replaceWithData (state.getData(), state.getSize()));
    ASSERT_TRUE (dir.file ("held.aupreset").replaceWithText (presetHolding (state)));

    for (const auto* source : { "raw.bin", "held.aupreset" })
    {
        const auto result = runRender ({ "--state", dir.file (source).getFullPathName(), "--save-state",
                                         dir.file (juce::String (source) + ".saved").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << source << ": " << result.output;
    }

    juce::MemoryBlock fromRaw, fromPreset;
    ASSERT_TRUE (dir.file ("raw.bin.saved").loadFileAsData (fromRaw));
    ASSERT_TRUE (dir.file ("held.aupreset.saved").loadFileAsData (fromPreset));
    // Both sources save back to the same bytes, so the preset restores exactly what the raw file
    // restores.
    EXPECT_EQ (fromPreset, fromRaw);

    HalvoraAudioProcessor restored;
    restored.setStateInformation (fromPreset.getData(), static_cast<int> (fromPreset.getSize()));
    EXPECT_FLOAT_EQ (restored.apvts.getRawParameterValue (ParamID::gain)->load(), -6.5f);
    EXPECT_EQ (restored.apvts.getRawParameterValue (ParamID::scale)->load(), 2.0f);
    EXPECT_FLOAT_EQ (restored.apvts.getRawParameterValue (ParamID::morvel)->load(), 0.25f);
}

TEST (RenderCommand, DemoRendersEightSecondsAndItsInput)
{
    TempFolder dir;
    // --demo makes its own input, also written to the --demo-input file, and renders it with the
    // key stage on and morvel at 1.
    const auto result = runRender ({ "--demo", "--on", "key", "-p", "morvel=1", "--demo-input",
                                     dir.file ("in.wav").getFullPathName(), dir.file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("wrote"));

    double rate = 0.0;
    const auto in = readAudio (dir.file ("in.wav"), &rate);
    const auto out = readAudio (dir.file ("out.wav"));
    // The demo input is mono at 44.1 kHz, eight seconds to within half a second, with an RMS over
    // 0.05 so it is not silence; the output has the same length.
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (in.getNumChannels(), 1);
    EXPECT_NEAR (in.getNumSamples() / rate, 8.0, 0.5);
    EXPECT_EQ (out.getNumSamples(), in.getNumSamples());
    EXPECT_GT (in.getRMSLevel (0, 0, in.getNumSamples()), 0.05f);
}

TEST (RenderCommand, PitchLogAndPlotShowWhatTheCorrectionDid)
{
    TempFolder dir;
    juce::AudioBuffer<float> input (1, 44100);
    for (int i = 0; i < 44100; ++i) // A#4, off C major: pulled down toward A4
        input.setSample (0, i, 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 466.16 * i / 44100.0)));
    writeWav (dir.file ("in.wav"), input, 44100.0);

    const auto result = runRender ({ "-q", "--on", "key", "-p", "morvel=1", "--pitch-csv", dir.file ("p.csv").getFullPathName(),
                                     "--pitch-plot", dir.file ("p.png").getFullPathName(), dir.file ("in.wav").getFullPathName(),
                                     dir.file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto lines = juce::StringArray::fromLines (dir.file ("p.csv").loadFileAsString().trim());
    // One header line plus one row per block of the default 512 samples, the last one short:
    // (44100 + 511) / 512 = 87 blocks, so 88 lines.
    ASSERT_EQ (lines.size(), 1 + (44100 + 511) / 512);
    EXPECT_EQ (lines[0], "time_s,detected_hz,smoothed_hz,target_hz,ratio");

    const auto last = juce::StringArray::fromTokens (lines[lines.size() - 1], ",", "");
    ASSERT_EQ (last.size(), 5);
    // The last row's time is the start of block 86: 86 × 512 / 44100 ≈ 0.998 s.
    EXPECT_NEAR (last[0].getDoubleValue(), (lines.size() - 2) * 512 / 44100.0, 1.0e-5);
    EXPECT_NEAR (last[2].getDoubleValue(), 466.0, 3.0); // the smoothed estimate sits on the sung note
    EXPECT_NEAR (last[3].getDoubleValue(), 440.0, 3.0); // snapped to A4
    // 440 / 466.16 ≈ 0.944, the target over the sung pitch.
    EXPECT_NEAR (last[4].getDoubleValue(), 0.944, 0.005);

    const auto plot = juce::ImageFileFormat::loadFrom (dir.file ("p.png"));
    ASSERT_TRUE (plot.isValid());
    // The plot is a 1600 by 600 image.
    EXPECT_EQ (plot.getWidth(), 1600);
    EXPECT_EQ (plot.getHeight(), 600);
}

/** A render whose blocks are all one size, of a sine in the range, and what it said and detected. */
struct ShortBlockCase
{
    // Test name; spaces become underscores in the instantiation below.
    const char* what;
    const char* range; // set with -p, or "state" for Bass restored from a saved state
    double sampleRate;
    // Every block is this long, and the input is four of them.
    int block;
    const char* warning; // empty: blocks long enough, no warning
};

class RenderShortBlocks : public testing::TestWithParam<ShortBlockCase>
{
};

// The warning names the range, the block and the shortest detecting block at the input's
// rate, and tells the truth: with it no block detects a pitch, without it every block does.
TEST_P (RenderShortBlocks, WarnExactlyWhenNoBlockDetects)
{
    const auto& c = GetParam();
    TempFolder dir;
    // With -q only warnings reach the output; the pitch CSV gives one row per block, so each
    // block's detection can be checked.
    juce::StringArray args { "-q", "--on", "key", "-p", "morvel=1", "--block", juce::String (c.block), "--pitch-csv",
                             dir.file ("p.csv").getFullPathName() };
    // Used as is by the state case, whose expected warnings name Bass; the other cases look their
    // range up by name.
    auto rangeIndex = 4;

    if (juce::String (c.range) == "state")
    {
        HalvoraAudioProcessor processor;
        // The range is set in a processor and saved, so the tool learns it only through --state,
        // not through -p.
        testutil::setPlain (processor, ParamID::range, static_cast<float> (rangeIndex));
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (dir.file ("bass.bin").replaceWithData (state.getData(), state.getSize()));
        args.addArray ({ "--state", dir.file ("bass.bin").getFullPathName() });
    }
    else
    {
        // Looks the name up in rangeNames; a name not found gives -1 and stops the test.
        rangeIndex = juce::StringArray (halvora::rangeNames.data(), static_cast<int> (halvora::rangeNames.size())).indexOf (c.range);
        ASSERT_GE (rangeIndex, 0);
        args.addArray ({ "-p", juce::String ("range=") + c.range });
    }

    const auto lowestHz = halvora::vocalRanges[static_cast<size_t> (rangeIndex)].lowestHz;

    // Four whole blocks of a sine a fifth above the range's lowest pitch.
    juce::AudioBuffer<float> input (1, 4 * c.block);
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.setSample (0, i, 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1.5 * lowestHz * i / c.sampleRate)));
    writeWav (dir.file ("in.wav"), input, c.sampleRate);
    args.addArray ({ dir.file ("in.wav").getFullPathName(), dir.file ("out.wav").getFullPathName() });

    const auto result = runRender (args);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto warns = juce::String (c.warning).isNotEmpty();
    // With -q the whole output is the one warning line, or nothing at all.
    EXPECT_EQ (result.output, warns ? "halvora-render: warning: " + juce::String (c.warning) + "\n" : juce::String());

    const auto rows = juce::StringArray::fromLines (dir.file ("p.csv").loadFileAsString().trim());
    // A header plus one row per block.
    ASSERT_EQ (rows.size(), 1 + 4);

    for (int row = 1; row < rows.size(); ++row)
    {
        const auto detectedHz = juce::StringArray::fromTokens (rows[row], ",", "")[1].getDoubleValue();
        // Each row's detected pitch is positive exactly when no warning was expected.
        EXPECT_EQ (detectedHz > 0.0, ! warns) << rows[row];
    }
}

// The shortest blocks worked out by hand from the detector's window: twice (rate / the range's
// highest Hz, rounded, + 3).
const ShortBlockCase shortBlockCases[] {
    { "soprano 89", "Soprano", 44100.0, 89,
      "block 89 is shorter than 90 samples, the shortest in which the pitch detector finds a Soprano pitch at 44100 Hz: no pitch will be corrected" },
    { "soprano 90", "Soprano", 44100.0, 90, "" },
    { "bass 295 at 48k", "Bass", 48000.0, 295,
      "block 295 is shorter than 296 samples, the shortest in which the pitch detector finds a Bass pitch at 48000 Hz: no pitch will be corrected" },
    { "bass 296 at 48k", "Bass", 48000.0, 296, "" },
    { "tenor 371 at 96k", "Tenor", 96000.0, 371,
      "block 371 is shorter than 372 samples, the shortest in which the pitch detector finds a Tenor pitch at 96000 Hz: no pitch will be corrected" },
    { "bass from state 273", "state", 44100.0, 273,
      "block 273 is shorter than 274 samples, the shortest in which the pitch detector finds a Bass pitch at 44100 Hz: no pitch will be corrected" },
    { "soprano at 1 kHz", "Soprano", 1000.0, 4096,
      "the pitch detector finds no Soprano pitch at 1000 Hz in a block of any length: no pitch will be corrected" },
};

// Names each instance after its what text, with spaces turned into underscores.
INSTANTIATE_TEST_SUITE_P (Table, RenderShortBlocks, testing::ValuesIn (shortBlockCases),
                          [] (const auto& testInfo) { return juce::String (testInfo.param.what).replaceCharacter (' ', '_').toStdString(); });

// Each range's row carries its span from the vocabulary and the shortest detecting blocks
// the voice chain reports, column by column.
// --steady runs Halvora Steady's blocks with the latency taken out: the output is as long as
// the input and equals --block N (N the range's whole-range block at the input's rate) on the
// whole blocks; the last, short one is padded with silence.
TEST (RenderCommand, SteadyIsTheWholeRangeBlockAlignedWithTheInput)
{
    constexpr double rate = 48000.0;
    // The Bass range's whole-range block at 48 kHz must be 2048.
    const auto n = halvora::wholeRangeBlock (4, rate);
    ASSERT_EQ (n, 2048);
    // Five whole blocks plus 100 samples, 10340 on two channels, so the last steady block is
    // short.
    const auto input = testutil::makeTestSignal (2, 5 * n + 100, rate, 4);
    const juce::StringArray settings { "-q", "-p", "range=Bass", "-p", "morvel=1", "--on", "key" };

    auto steadyOptions = settings;
    steadyOptions.add ("--steady");
    const auto steady = testutil::renderThroughRenderer (input, rate, steadyOptions);

    auto blockOptions = settings;
    blockOptions.addArray ({ "--block", juce::String (n) });
    const auto blocks = testutil::renderThroughRenderer (input, rate, blockOptions);

    // --steady must give back exactly as many samples as went in.
    ASSERT_EQ (steady.getNumSamples(), input.getNumSamples());
    // Only the five whole blocks are compared; the last 100 samples are not.
    juce::AudioBuffer<float> wholeSteady (2, 5 * n), wholeBlocks (2, 5 * n);

    for (int ch = 0; ch < 2; ++ch)
    {
        wholeSteady.copyFrom (ch, 0, steady, ch, 0, 5 * n);
        wholeBlocks.copyFrom (ch, 0, blocks, ch, 0, 5 * n);
    }

    // firstDifference gives -1 when no sample differs.
    EXPECT_EQ (testutil::firstDifference (wholeSteady, wholeBlocks), -1);
}

TEST (RenderCommand, ListRangesShowsEachRangesSpanAndBothBlocks)
{
    const auto result = runRender ({ "--list-ranges" });
    EXPECT_EQ (result.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    // Two tables, each of two heading lines and five range rows, with one line between them: 15
    // lines.
    ASSERT_EQ (lines.size(), 2 * (2 + 5) + 1) << result.output;

    // The shortest block that finds a pitch, then the block that covers the whole range.
    for (const auto table : { 0, 1 })
    {
        const auto top = table * (2 + 5 + 1);
        EXPECT_TRUE (lines[top + 1].endsWith ("44.1 kHz    48 kHz    96 kHz")) << lines[top + 1];

        for (int r = 0; r < 5; ++r)
        {
            const auto& range = halvora::vocalRanges[static_cast<size_t> (r)];
            // Splitting on spaces and dropping empty cells leaves the name, lowest Hz, highest Hz
            // and one block per rate.
            auto cells = juce::StringArray::fromTokens (lines[top + 2 + r], " ", "");
            cells.removeEmptyStrings();
            ASSERT_EQ (cells.size(), 6) << lines[top + 2 + r];
            EXPECT_EQ (cells[0], halvora::rangeNames[static_cast<size_t> (r)]);
            EXPECT_EQ (cells[1].getFloatValue(), range.lowestHz) << cells[1];
            EXPECT_EQ (cells[2].getFloatValue(), range.highestHz) << cells[2];

            for (const auto& [column, rate] : { std::pair { 3, 44100.0 }, std::pair { 4, 48000.0 }, std::pair { 5, 96000.0 } })
                EXPECT_EQ (cells[column].getIntValue(), table == 0 ? halvora::shortestDetectingBlock (r, rate).value_or (-1)
                                                                   : halvora::wholeRangeBlock (r, rate))
                    << lines[top + 2 + r];
        }
    }
}

// The README's table of host buffer sizes is the one --list-ranges prints, so it cannot fall
// behind the detector.
TEST (RenderCommand, ReadmeBufferSizeTableIsWhatListRangesPrints)
{
    // README.md sits beside the resources folder.
    const auto readme = juce::File (HALVORA_RESOURCES_DIR).getSiblingFile ("README.md");
    const auto lines = juce::StringArray::fromLines (readme.loadFileAsString());
    const auto heading = lines.indexOf ("### Host buffer sizes and pitch detection");
    ASSERT_GE (heading, 0) << readme.getFullPathName();

    auto opening = heading + 1;
    // Moves to the first code fence under the heading, stopping early at any other heading.
    while (opening < lines.size() && ! lines[opening].startsWith ("```") && ! lines[opening].startsWith ("#"))
        ++opening;

    // If no fence was found, opening is past the end and juce::StringArray gives an empty string
    // there, so this assertion fails.
    ASSERT_TRUE (lines[opening].startsWith ("```")) << "no table under the heading";
    juce::String table;

    // The table is every line up to the closing fence, each ending in a newline, so it can be
    // compared with the tool's output character for character.
    for (auto i = opening + 1; i < lines.size() && lines[i] != "```"; ++i)
        table << lines[i] << "\n";

    EXPECT_EQ (table, runRender ({ "--list-ranges" }).output);
}
