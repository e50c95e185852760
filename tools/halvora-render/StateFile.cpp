/*
 * Loads or saves the processor's state as a file, with relative paths taken from the working
 * directory. A file is either the raw state block or an .aupreset property list that wraps the
 * same block. Reading limits the size, unwraps a preset when it finds one, and checks the block
 * before the processor is given it. Writing picks the form by the file's extension alone.
 */
#include "StateFile.h"
#include "OutputFiles.h"

#include "PluginProcessor.h"
#include "au/AUPresetState.h"
#include "state/PropertyList.h"

namespace halvora
{

namespace
{
    bool isAUPresetPath (const juce::String& path)
    {
        return path.endsWithIgnoreCase (".aupreset");
    }
} // namespace

std::optional<Failure> readStateFile (juce::AudioProcessor& processor, const juce::String& path)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    juce::MemoryBlock data;

    // The size limit is checked before loading, so an oversized file is never read; a missing,
    // oversized or unreadable file all give the same error.
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (PropertyList::maxDocumentSize)
        || ! file.loadFileAsData (data))
        return Failure { exitFileError, "cannot read state file '" + path + "'" };

    // A preset's state is the same block a raw state file holds, checked the same way.
    if (isAUPresetPath (path) || AUPresetState::looksLikePropertyList (data.getData(), data.getSize()))
    {
        // A preset is recognised by its extension or by its content, so a property list under
        // another name is still unwrapped.
        auto preset = AUPresetState::readPropertyList (AUPresetState::halvoraDescription(), data.getData(), data.getSize());

        if (! preset)
            return Failure { exitFileError, "'" + path + "' is not a Halvora .aupreset" };

        if (preset->state.isEmpty())
            return Failure { exitFileError, "'" + path + "' holds no saved Halvora state" };

        // The embedded block replaces the file's bytes and then goes through the same check a raw
        // state file does.
        data = std::move (preset->state);
    }

    // The processor is touched only after this check passes, so a rejected file leaves its state
    // unchanged.
    if (! HalvoraAudioProcessor::isReadableState (data.getData(), static_cast<int> (data.getSize())))
        return Failure { exitFileError, "'" + path + "' is not a saved Halvora state" };

    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    return std::nullopt;
}

std::optional<Failure> writeStateFile (juce::AudioProcessor& processor, const juce::String& path)
{
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (isAUPresetPath (path))
    {
        // The preset is named after the target's file name without its extension.
        const auto dictionary = AUPresetState::makeDictionary (processor, AUPresetState::halvoraDescription(),
                                                               target.getFileNameWithoutExtension());
        const auto text = PropertyList::write (dictionary).toStdString();
        return writeFile (target, text.data(), text.size());
    }

    // Any other extension, or none, gets the raw block that getStateInformation returns.
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return writeFile (target, data.getData(), data.getSize());
}

} // namespace halvora
