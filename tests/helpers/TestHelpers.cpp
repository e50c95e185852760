/*
 * Gives the tests their shared helpers: parameters reached by ID and set or read in plain units,
 * WAV files kept in a throwaway folder, runs of the halvora-render command, and bit-level
 * comparison and subnormal counts of buffers. renderThroughRenderer chains these pieces. It writes
 * the input with writeWav into a TempFolder and runs runRender with the options followed by the
 * input and output paths. It then reads the result back with readAudio before the folder and its
 * files are deleted.
 */
#include "TestHelpers.h"

#include "helpers/FloatModeProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace testutil
{

// Only RangedAudioParameter objects are matched, searched linearly on each call; an unknown ID
// throws instead of handing back an invalid reference, so a misspelt ID fails the calling test at
// once.
juce::RangedAudioParameter& param (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
                return *ranged;

    throw std::runtime_error ("no parameter " + id.toStdString());
}

void setPlain (juce::AudioProcessor& processor, const juce::String& id, float plain)
{
    auto& p = param (processor, id);
    // The plain value is mapped into the parameter's normalised 0..1 range and sent through the
    // host notification path, as automation would send it.
    p.setValueNotifyingHost (p.convertTo0to1 (plain));
}

float getPlain (juce::AudioProcessor& processor, const juce::String& id)
{
    auto& p = param (processor, id);
    // getValue is normalised, so it is mapped back through the same range to give the plain value.
    return p.convertFrom0to1 (p.getValue());
}

//==============================================================================
TempFolder::TempFolder()
{
    // A name no other test process running at the same time can pick.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

    // Draws a new random 64-bit hex name until none exists yet in the temp directory.
    do
        folder = temp.getChildFile ("halvora-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    while (folder.exists());

    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    // Removes the folder together with every file a test wrote into it.
    folder.deleteRecursively();
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    // JUCE's createOutputStream appends to an existing file, so an old file is removed first to
    // keep a rerun from writing after stale data.
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (buffer.getNumChannels()), bits, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write test file");
    // Once created, the writer owns the stream. Releasing only after the null check means a failed
    // writer still leaves the stream freed by the unique_ptr.
    stream.release();
    // The writer finishes the WAV header when it is destroyed at the end of this function.
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    // The final two arguments read the left and right channels into the buffer, which is sized to
    // the file's own channel count and length.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    return buffer;
}

CommandResult runRender (const juce::StringArray& args)
{
    juce::StringArray command;
    command.add (HALVORA_RENDER_PATH);
    command.addArray (args);

    juce::ChildProcess process;
    CommandResult result;

    // If the process cannot start, the result keeps exit code -1 and empty output.
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();
    // Output is read to its end first; the wait is capped at 120000 ms, two minutes.
    process.waitForProcessToFinish (120000);
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

juce::AudioBuffer<float> renderThroughRenderer (const juce::AudioBuffer<float>& input, double sampleRate,
                                                const juce::StringArray& options)
{
    TempFolder folder;
    const auto in = folder.file ("in.wav");
    const auto out = folder.file ("out.wav");
    writeWav (in, input, sampleRate);

    auto args = options;
    args.addArray ({ in.getFullPathName(), out.getFullPathName() });
    const auto result = runRender (args);
    // A non-zero exit is recorded, but the test goes on, and readAudio throws if no output file
    // was written.
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return readAudio (out);
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // memcmp compares bit patterns, so +0 and -0 count as different, while two NaNs with the same
    // bits count as equal.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;

    // Frames form the outer loop, so the earliest differing frame across all channels is returned.
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch, i), b.getReadPointer (ch, i), sizeof (float)) != 0)
                return i;

    return -1;
}

int countSubnormal (const juce::AudioBuffer<float>& buffer)
{
    int count = 0;

    // Sums the per-channel counts from the raw-pointer overload in FloatModeProbe.h.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        count += countSubnormal (buffer.getReadPointer (ch), buffer.getNumSamples());

    return count;
}

} // namespace testutil
