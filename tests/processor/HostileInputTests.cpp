// Saved states and presets built to hurt: deep nesting, floods of attributes, keys,
// children and entity references, huge single values. Each is restored the way a host
// restores it, on a thread with a small stack as hosts often use, and must be refused
// (nothing changes) or harmless (every parameter stays valid). A hang shows as this
// binary's CTest timeout.

#include "helpers/AddressSpaceLimit.h"
#include "state/StateFraming.h"
#include "helpers/HostileDocuments.h"
#include "helpers/TestHelpers.h"
#include "state/SavedState.h"
#include "HalvoraVocabulary.h"

#include "au/AUPresetState.h"
#include "state/PropertyList.h"
#include "audiounit/AudioUnitHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using testutil::attributes;
using testutil::declaration;
using testutil::nest;
using testutil::presetDocument;
using testutil::repeat;

// Wraps content in a PARAMS root after the shared declaration. rootAttributes is pasted straight
// after the tag name, so it must begin with a space: stateDocument (" a=\"1\"", "") gives the
// declaration followed by <PARAMS a="1"></PARAMS>.
std::string stateDocument (const std::string& rootAttributes, const std::string& content)
{
    return declaration + "<PARAMS" + rootAttributes + ">" + content + "</PARAMS>";
}

std::string presetWithState (const std::string& stateText)
{
    // Frames the state text exactly as the state door does, so the preset carries the same bytes
    // setStateInformation would get. The dereference assumes framing succeeds for every text this
    // file passes in.
    const auto block = *halvora::StateFraming::frame (stateText);
    // The framed block is Base64-encoded into the jucePluginState data entry, so the hostile part
    // sits inside an otherwise ordinary preset. Only that inner state can be refused while the
    // outer preset still reads.
    return presetDocument ("<key>jucePluginState</key><data>" + juce::Base64::toBase64 (block.getData(), block.getSize()).toStdString() + "</data>");
}

std::string keys (int count)
{
    // Builds count key/integer pairs with distinct names k0, k1, and so on. A flood therefore
    // trips a count limit rather than a duplicate key: keys (3) gives k0, k1 and k2.
    std::string result;

    for (int i = 0; i < count; ++i)
        result += "<key>k" + std::to_string (i) + "</key><integer>1</integer>";

    return result;
}

/** A root with 40 attributes, each claiming a binary block of 2,000,000,000 bytes. */
std::string manyBinaryBlocks()
{
    // No declaration and no content, only a self-closed root. The 40 claims add up to 40 ×
    // 2,000,000,000 = 80,000,000,000 bytes, far past the 768 MB address-space limit set below.
    std::string t = "<PARAMS";

    for (int i = 0; i < 40; ++i)
        t += " base64:a" + std::to_string (i) + "=\"2000000000.\"";

    return t + "/>";
}

// Chooses the restore path the parameterised test drives. classInfo also makes the test build a
// hosted unit instead of a bare processor.
enum class Door
{
    state,    // setStateInformation, as every plug-in format calls it
    preset,   // an .aupreset file read by the Audio Unit layer
    classInfo // the Audio Unit layer's ClassInfo property, as a host restores a project
};
// Chooses which checks the test applies after the restore has run.
enum class Outcome
{
    refused,      // nothing changes; a preset's restore reports an error
    stateIgnored, // a preset that reads fine around a state that is refused
    harmless      // taken, and every parameter stays valid
};

// One table row. make builds the text only when called, so the multi-megabyte inputs exist only
// while their own test runs.
struct HostileInput
{
    const char* name;
    Door door;
    Outcome outcome;
    // Called once by the parameterised test and again by the round-trip test, so it must build the
    // same text each time.
    std::function<std::string()> make;
};

// gtest picks up this overload, so a failing row prints its name instead of the raw bytes of the
// struct.
void PrintTo (const HostileInput& input, std::ostream* os) { *os << input.name; }

// A valid setting placed after the hostile content, so a harmless row has something real to take.
// The test sets gain to -7.5 beforehand, so a taken 6 shows as a change.
const std::string gainSix = "<PARAM id=\"gain\" value=\"6\"/>";

// Each row's name becomes its test name through the instantiation below, so names hold only
// letters and digits. Pairs such as 62 against 100,000 levels, 2,000 against 150,000 keys, and
// 4,000 against 200,000 children put a harmless row just inside a limit and a refused one far past
// it.
const HostileInput hostileInputs[] {
    // Nesting: the framework's reader recurses once per level.
    { "StateNestedUnknownElements", Door::state, Outcome::refused, [] { return stateDocument ("", nest ("<a>", "</a>", 100000)); } },
    { "StateNestedParams", Door::state, Outcome::refused,
      [] { return stateDocument ("", nest ("<PARAM id=\"gain\" value=\"6\">", "</PARAM>", 100000)); } },
    { "StateNestedSelfClosingTail", Door::state, Outcome::refused, [] { return stateDocument ("", nest ("<a>", "</a>", 20000, gainSix)); } },
    { "StateNestedUnclosed", Door::state, Outcome::refused, [] { return declaration + "<PARAMS>" + repeat ("<a>", 200000); } },
    { "StateNestedJustBelowLimit", Door::state, Outcome::harmless, [] { return stateDocument ("", nest ("<a>", "</a>", 62, gainSix)); } },
    { "PresetNestedArrays", Door::preset, Outcome::refused, [] { return presetDocument ("<key>x</key>" + nest ("<array>", "</array>", 100000)); } },
    { "PresetNestedDictionaries", Door::preset, Outcome::refused,
      [] { return presetDocument ("<key>x</key>" + nest ("<dict><key>k</key>", "</dict>", 100000, "<true/>")); } },
    { "PresetNestedStrings", Door::preset, Outcome::refused,
      [] { return presetDocument ("<key>x</key>" + nest ("<string>", "</string>", 100000)); } },
    { "PresetStateNestedInside", Door::preset, Outcome::stateIgnored,
      [] { return presetWithState (stateDocument ("", nest ("<a>", "</a>", 100000))); } },

    // Floods: each new attribute, key or child is checked against all earlier ones.
    { "StateRootAttributeFlood", Door::state, Outcome::refused, [] { return stateDocument (attributes (100000), gainSix); } },
    { "StateChildAttributeFlood", Door::state, Outcome::refused,
      [] { return stateDocument ("", "<PARAM id=\"gain\" value=\"6\"" + attributes (100000) + "/>"); } },
    { "StateChildFlood", Door::state, Outcome::refused, [] { return stateDocument ("", repeat (gainSix, 200000)); } },
    { "StateManyUnknownChildren", Door::state, Outcome::harmless,
      [] { return stateDocument ("", repeat ("<PARAM id=\"other\" value=\"1\"/>", 4000) + gainSix); } },
    { "StateReferenceFloodInValue", Door::state, Outcome::refused,
      [] { return stateDocument ("", "<PARAM id=\"gain\" value=\"" + repeat ("&amp;", 200000) + "\"/>"); } },
    { "StateReferenceFloodInText", Door::state, Outcome::harmless, [] { return stateDocument ("", repeat ("&amp;x", 200000) + gainSix); } },
    { "StateUnknownEntities", Door::state, Outcome::refused, [] { return stateDocument ("", repeat ("&e;", 200000) + gainSix); } },
    { "StateInternalDocumentType", Door::state, Outcome::refused,
      [] {
          // A single internal entity of 100,000 characters. The 1,000 references below would
          // expand to 1,000 × 100,000 = 100,000,000 characters, so the row expects a refusal
          // rather than an expansion.
          const auto entity = "<!DOCTYPE PARAMS [<!ENTITY e \"" + repeat ("x", 100000) + "\">]>";
          return declaration + entity + "<PARAMS>" + repeat ("&e;", 1000) + gainSix + "</PARAMS>";
      } },
    { "StateCommentFlood", Door::state, Outcome::harmless, [] { return stateDocument ("", repeat ("<!---->", 200000) + gainSix); } },
    { "PresetKeyFlood", Door::preset, Outcome::refused, [] { return presetDocument (keys (150000)); } },
    { "PresetArrayItemFlood", Door::preset, Outcome::refused,
      [] { return presetDocument ("<key>x</key><array>" + repeat ("<true/>", 200000) + "</array>"); } },
    { "PresetManyDictionaries", Door::preset, Outcome::refused,
      [] { return presetDocument ("<key>x</key><array>" + repeat ("<dict>" + keys (3) + "</dict>", 4000) + "</array>"); } },
    { "PresetDuplicateEmptyData", Door::preset, Outcome::refused,
      [] { return presetDocument ("<key>x</key><data></data><key>x</key><data></data>"); } },
    { "PresetKeysJustBelowLimit", Door::preset, Outcome::harmless, [] { return presetDocument (keys (2000)); } },

    // Huge single values.
    { "StateExponentBeyondAnInt", Door::state, Outcome::harmless,
      [] { return stateDocument ("", "<PARAM id=\"gain\" value=\"1e99999999999\"/><PARAM id=\"formant\" value=\"-1e-99999999999\"/>"); } },
    { "StateHugeNumber", Door::state, Outcome::harmless,
      [] { return stateDocument ("", "<PARAM id=\"gain\" value=\"" + repeat ("9", 4 << 20) + "\"/>"); } },
    { "StateHugeUnknownAttribute", Door::state, Outcome::harmless,
      [] { return stateDocument (" note=\"" + repeat ("x", 4 << 20) + "\"", gainSix); } },
    { "StateHugeText", Door::state, Outcome::harmless, [] { return stateDocument ("", repeat ("x", 4 << 20) + gainSix); } },
    { "PresetHugeData", Door::preset, Outcome::harmless,
      [] { return presetDocument ("<key>jucePluginState</key><data>" + repeat ("QUFB\n", 1 << 20) + "</data>"); } },
    { "PresetHugeString", Door::preset, Outcome::harmless,
      [] { return presetDocument ("<key>note</key><string>" + repeat ("x", 4 << 20) + "</string>"); } },
    { "PresetStateWithHugeNumber", Door::preset, Outcome::harmless,
      [] { return presetWithState (stateDocument ("", "<PARAM id=\"gain\" value=\"" + repeat ("9", 1 << 20) + "\"/>")); } },

    // Attributes the framework's value-tree reader takes as binary blocks of the size before
    // the dot: negative, wrapping, huge, many. Read past by ours, never allocated.
    { "StateBinaryBlockNegative", Door::state, Outcome::refused, [] { return "<P base64:a=\"-1.\"/>"; } },
    { "StateBinaryBlockWrapping", Door::state, Outcome::refused, [] { return "<P base64:a=\"4294967295.\"/>"; } },
    { "StateBinaryBlockHuge", Door::state, Outcome::refused, [] { return "<PARAMS base64:a=\"2000000000.AAAA\"/>"; } },
    { "StateBinaryBlocksMany", Door::state, Outcome::refused, [] { return manyBinaryBlocks(); } },
    { "StateBinaryBlockBesideAValue", Door::state, Outcome::harmless,
      [] { return stateDocument ("", "<PARAM id=\"gain\" base64:value=\"-1.\" value=\"6\"/>"); } },
    { "StateBinaryBlockInsideAParameter", Door::state, Outcome::harmless,
      [] { return stateDocument ("", "<PARAM id=\"gain\" value=\"6\"><X base64:b=\"-1.\"/></PARAM>"); } },
    { "PresetBinaryBlockNegative", Door::preset, Outcome::stateIgnored, [] { return presetWithState ("<P base64:a=\"-1.\"/>"); } },
    { "PresetBinaryBlockWrapping", Door::preset, Outcome::stateIgnored, [] { return presetWithState ("<P base64:a=\"4294967295.\"/>"); } },
    { "ClassInfoBinaryBlockNegative", Door::classInfo, Outcome::stateIgnored, [] { return presetWithState ("<P base64:a=\"-1.\"/>"); } },
    { "ClassInfoBinaryBlocksMany", Door::classInfo, Outcome::stateIgnored, [] { return presetWithState (manyBinaryBlocks()); } },

    // Given twice: which one counts would depend on the reader, and the next save would
    // write the other. Refused.
    { "StateAttributeTwice", Door::state, Outcome::refused, [] { return stateDocument ("", "<PARAM id=\"gain\" value=\"3.0\" value=\"-5\"/>"); } },
    { "StateIdTwice", Door::state, Outcome::refused, [] { return stateDocument ("", "<PARAM id=\"gain\" id=\"key\" value=\"3\"/>"); } },
    { "StateParameterTwice", Door::state, Outcome::refused, [] { return stateDocument ("", gainSix + "<PARAM id=\"gain\" value=\"-5\"/>"); } },
    { "StateRootAttributeTwice", Door::state, Outcome::refused, [] { return stateDocument (" a=\"1\" a=\"2\"", gainSix); } },
    { "PresetParameterTwice", Door::preset, Outcome::stateIgnored, [] { return presetWithState (stateDocument ("", gainSix + gainSix)); } },
    { "ClassInfoAttributeTwice", Door::classInfo, Outcome::stateIgnored,
      [] { return presetWithState (stateDocument ("", "<PARAM id=\"gain\" value=\"3.0\" value=\"-5\"/>")); } },

    // What hand edits write: taken.
    { "StateByteOrderMark", Door::state, Outcome::harmless, [] { return "\xef\xbb\xbf" + stateDocument ("", gainSix); } },
    { "StateAmpersandsInCommentsAndCdata", Door::state, Outcome::harmless,
      [] { return stateDocument ("", "<!-- & &bogus; <x> --><![CDATA[ & < ]]>" + gainSix); } },
    { "ClassInfoByteOrderMark", Door::classInfo, Outcome::harmless, [] { return presetWithState ("\xef\xbb\xbf" + stateDocument ("", gainSix)); } },
};

// Every restore here runs under an address-space limit: room for the largest inputs of the
// table (a few MB each) and the arenas of the threads that restore them.
const auto* const addressSpaceLimit = testing::AddGlobalTestEnvironment (new testutil::AddressSpaceLimit (rlim_t { 768 } << 20));

/** Runs a job on a thread whose stack is as small as some hosts give their loading threads. */
class SmallStackThread final : public juce::Thread
{
public:
    // 256 × 1024 = 262,144 bytes. For the 100,000-level rows, reading that recursed on every level
    // would have under 3 bytes of stack per frame.
    static constexpr size_t stackSize = 256 * 1024;

    // juce::Thread is given the stack size here. The name shows in debuggers.
    explicit SmallStackThread (std::function<void()> jobToRun)
        : Thread ("hostile restore", stackSize),
          job (std::move (jobToRun))
    {
    }

    // Runs on the new thread and executes the job exactly once.
    void run() override { job(); }

    // Blocks until the job has returned. waitForThreadToExit (-1) has no timeout, so a hanging
    // restore hangs the whole test and shows only as the CTest timeout.
    static void runAndWait (std::function<void()> job)
    {
        SmallStackThread thread (std::move (job));
        // An ASSERT inside a helper returns only from this function. If the thread fails to start,
        // the job never runs and the calling test carries on with this failure recorded.
        ASSERT_TRUE (thread.startThread());
        thread.waitForThreadToExit (-1);
    }

private:
    // Callers capture their locals by reference. This holds only because runAndWait returns after
    // the job has ended.
    std::function<void()> job;
};

// Normalised values in processor order. Two snapshots compare equal only if no parameter moved,
// including parameters the test never set.
std::vector<float> snapshot (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

} // namespace

// Empty fixture, needed only to carry the HostileInput parameter type.
class HostileRestore : public testing::TestWithParam<HostileInput>
{
};

TEST_P (HostileRestore, IsRefusedOrHarmlessOnASmallStack)
{
    const auto& input = GetParam();
    // Built once per test and used unchanged by whichever door the row names.
    const auto text = input.make();

    // The Audio Unit door restores into the processor of a hosted instance.
    std::unique_ptr<testhost::HostedUnit> unit;
    std::unique_ptr<HalvoraAudioProcessor> ownProcessor;

    // The classInfo door restores through the Audio Unit layer of a hosted instance. The other
    // doors use a standalone processor.
    if (input.door == Door::classInfo)
        unit = std::make_unique<testhost::HostedUnit>();
    else
        ownProcessor = std::make_unique<HalvoraAudioProcessor>();

    // From here on the test works through whichever object owns the processor.
    auto& processor = unit != nullptr ? unit->object().getProcessor() : *ownProcessor;
    // Three parameters are moved off their defaults, so a refused input that quietly reset to
    // defaults would still show up in the snapshot.
    testutil::setPlain (processor, halvora::ParamID::gain, -7.5f);
    testutil::setPlain (processor, halvora::ParamID::key, 5.0f);
    testutil::setPlain (processor, halvora::ParamID::morvel, 0.9f);
    const auto before = snapshot (processor);

    // The state door reports nothing, so status stays noErr for it and is never checked on that
    // door.
    OSStatus status = noErr;

    // Capturing by reference works because runAndWait waits for the job to finish.
    SmallStackThread::runAndWait ([&] {
        if (input.door == Door::state)
        {
            const auto block = *halvora::StateFraming::frame (text);
            // setStateInformation returns nothing, so only the snapshot tells whether the input
            // was refused.
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        }
        else if (input.door == Door::preset)
        {
            // The raw preset bytes are passed with their size, so the text needs no terminator.
            status = AUPresetState::restoreFromPropertyList (processor, AUPresetState::halvoraDescription(), text.data(), text.size());
        }
        else
        {
            status = unit->restorePreset (text);
        }
    });

    // Both refused and stateIgnored demand that no parameter moves.
    if (input.outcome != Outcome::harmless)
    {
        EXPECT_EQ (snapshot (processor), before);

        if (input.door != Door::state)
        {
            // A refused preset must return an error, while stateIgnored must return noErr with
            // parameters untouched. For example, PresetNestedArrays must fail and
            // PresetStateNestedInside must succeed.
            EXPECT_EQ (status == noErr, input.outcome == Outcome::stateIgnored);
        }
    }
    else
    {
        // A harmless input may change values, but every normalised value must lie in [0, 1]. A NaN
        // fails here because both comparisons are false.
        for (auto* p : processor.getParameters())
        {
            const auto value = p->getValue();
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << p->getName (64);
        }

        if (input.door != Door::state)
        {
            // A harmless preset or ClassInfo restore must also report success.
            EXPECT_EQ (status, noErr);
        }
    }

    // Whatever came in, the processor still saves a state it can read back.
    juce::MemoryBlock saved;
    // Runs after every outcome, refused ones included.
    processor.getStateInformation (saved);
    // Whatever came in, the processor's own reader must accept what the processor now saves.
    EXPECT_TRUE (HalvoraAudioProcessor::isReadableState (saved.getData(), static_cast<int> (saved.getSize())));
}

// Test names come from the rows' name fields.
INSTANTIATE_TEST_SUITE_P (Table, HostileRestore, testing::ValuesIn (hostileInputs),
                          [] (const testing::TestParamInfo<HostileInput>& testInfo) { return std::string (testInfo.param.name); });

TEST (HostileRestore, InputsJustBelowTheLimitsStillRestore)
{
    HalvoraAudioProcessor processor;

    SmallStackThread::runAndWait ([&] {
        // Combines both limits in one document: 64 root attributes and 62 levels of nesting, with
        // gainSix at the bottom.
        const auto block = *halvora::StateFraming::frame (stateDocument (attributes (64), nest ("<a>", "</a>", 62) + gainSix));
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    });

    // Exact equality: the gain inside the deepest level must be read as exactly 6, not just
    // something in range.
    EXPECT_EQ (testutil::getPlain (processor, halvora::ParamID::gain), 6.0f);
}

TEST (HostileRestore, EveryFuzzingFindingIsHarmlessOnASmallStack)
{
    // Holds state and aupreset subdirectories of stored findings. Their file contents are fed in
    // unframed, as they were saved.
    const juce::File corpus (HALVORA_FUZZ_CORPUS_DIR);
    int restored = 0;

    // Each door name is both a subdirectory name and the switch for its restore path.
    for (const auto* door : { "state", "aupreset" })
    {
        // The false argument keeps the search to the top level of each subdirectory.
        for (const auto& file : corpus.getChildFile (door).findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));

            // A fresh processor for every file, so one finding's effects cannot carry into the
            // next.
            HalvoraAudioProcessor processor;
            // Moved off its default so that a refusal which reset parameters would show as a
            // change.
            testutil::setPlain (processor, halvora::ParamID::gain, -7.5f);
            const auto before = snapshot (processor);
            OSStatus status = noErr;

            SmallStackThread::runAndWait ([&] {
                // State files already hold framed bytes and go straight to setStateInformation.
                if (juce::String (door) == "state")
                    processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
                else
                    status = AUPresetState::restoreFromPropertyList (processor, AUPresetState::halvoraDescription(),
                                                                     bytes.getData(), bytes.getSize());
            });

            // For state files the processor's own reader decides readability; for presets, a noErr
            // status does.
            const auto readable = juce::String (door) == "state"
                                    ? HalvoraAudioProcessor::isReadableState (bytes.getData(), static_cast<int> (bytes.getSize()))
                                    : status == noErr;

            // Only unreadable inputs must leave the snapshot unchanged. Readable ones may move
            // values.
            if (! readable)
            {
                EXPECT_EQ (snapshot (processor), before) << file.getFileName();
            }

            // Every file, readable or not, must leave every normalised value within [0, 1].
            for (auto* p : processor.getParameters())
                EXPECT_TRUE (p->getValue() >= 0.0f && p->getValue() <= 1.0f) << file.getFileName();

            ++restored;
        }
    }

    // More than 100 files, so an empty or missing corpus cannot pass with nothing checked.
    EXPECT_GT (restored, 100);
}

TEST (HostileRestore, EveryAcceptedInputKeepsItsSoundThroughASaveAndRestore)
{
    std::vector<std::pair<std::string, juce::MemoryBlock>> accepted;

    for (const auto& input : hostileInputs)
    {
        // Only state rows are collected, since their text is a raw state document.
        if (input.door != Door::state)
            continue;

        // Framed first, because isReadableState takes the framed bytes setStateInformation
        // receives.
        auto block = *halvora::StateFraming::frame (input.make());

        // Refused rows fail this check and drop out, leaving rows the processor takes.
        if (HalvoraAudioProcessor::isReadableState (block.getData(), static_cast<int> (block.getSize())))
            accepted.emplace_back (input.name, std::move (block));
    }

    // Corpus state files are used as stored, already framed.
    for (const auto& file : juce::File (HALVORA_FUZZ_CORPUS_DIR).getChildFile ("state").findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));

        if (HalvoraAudioProcessor::isReadableState (block.getData(), static_cast<int> (block.getSize())))
            accepted.emplace_back (file.getFileName().toStdString(), std::move (block));
    }

    // More than 20 accepted inputs, so the round trip cannot pass with almost nothing checked.
    ASSERT_GT (accepted.size(), 20u);

    const auto save = [] (juce::AudioProcessor& processor) {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    };

    // Both processors get the same MV target, sample rate, block size and test signal, so any
    // difference in output comes from the restored state alone.
    const auto render = [] (HalvoraAudioProcessor& processor) {
        processor.setActiveMvTarget (HalvoraAudioProcessor::MvTarget::keyButton);
        processor.prepareToPlay (44100.0, 512);
        auto signal = testutil::makeTestSignal (2, 4 * 512, 44100.0);
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += 512)
        {
            // Wraps 512 samples of the signal's own memory at offset start, so processBlock writes
            // its output back into signal.
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 512);
            processor.processBlock (block, midi);
        }

        return signal;
    };

    for (const auto& [name, block] : accepted)
    {
        HalvoraAudioProcessor first;
        // first takes the accepted input, and its save becomes the reference.
        first.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        const auto saved = save (first);

        HalvoraAudioProcessor second;
        // second restores only first's save. Equal snapshots show the save lost nothing the
        // parameters hold.
        second.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (snapshot (second), snapshot (first)) << name;
        // Saving the restored save must give the same bytes, so the saved form is stable after one
        // pass.
        EXPECT_EQ (save (second), saved) << name;

        const auto firstSound = render (first);
        const auto secondSound = render (second);

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (firstSound.getReadPointer (ch), secondSound.getReadPointer (ch), sizeof (float) * 4 * 512), 0) << name;
    }
}
