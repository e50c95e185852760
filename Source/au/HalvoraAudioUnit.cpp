/*
 * Wraps a plugin processor as an Audio Unit and runs its initialise and uninitialise lifecycle.
 * The constructor creates the processor and probes which main-bus channel pairs it accepts,
 * filling channelInfos. It publishes each ranged parameter from the parameter table under a hashed
 * ID, sorts them by that ID, and builds idByIndex so processor indices map back to host IDs.
 * initialize applies the chosen channel counts, prepares the processor with the stored sample rate
 * and maximum slice size, sizes the render buffers, and sets the initialised flag. uninitialize
 * and the destructor use that flag to decide whether resources must be released.
 */
#include "HalvoraAudioUnit.h"
#include "parameters/ParameterTable.h"

#include <algorithm>

namespace
{
// A count of 0 disables the bus, 1 gives mono, 2 gives stereo, and any other count (say 6) gives
// that many discrete channels.
juce::AudioChannelSet channelSetFor (int channels)
{
    if (channels == 0)
        return juce::AudioChannelSet::disabled();
    if (channels == 1)
        return juce::AudioChannelSet::mono();
    if (channels == 2)
        return juce::AudioChannelSet::stereo();
    return juce::AudioChannelSet::discreteChannels (channels);
}

/** Picks the entry for `in` input and `out` output channels out of a list of pairs. */
auto channelPair (int in, int out)
{
    // Returns a predicate rather than a bool, so it can go straight into std::find_if and
    // std::any_of.
    return [in, out] (const AUChannelInfo& info) { return info.inChannels == in && info.outChannels == out; };
}

/** Chosen once per process, as the Cocoa runtime wants unique class names. */
const juce::String& viewClassSuffix()
{
    // The function-local static fixes the random hex value at the first call, so every instance in
    // the process shares one class name.
    static const auto suffix = juce::String::toHexString (juce::Random().nextInt64());
    return suffix;
}
}

//==============================================================================
HalvoraAudioUnit::HalvoraAudioUnit (const AudioComponentDescription& desc, AudioComponentInstance hostInstance)
    : description (desc),
      instance (hostInstance != nullptr ? hostInstance : reinterpret_cast<AudioComponentInstance> (this))
{
    // Set before the processor is created, so anything that asks for the wrapper type during its
    // construction sees Audio Unit.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AudioUnit;
    processor.reset (createPluginFilter());
    processor->enableAllBuses();

    // Every pair of main-bus channel counts the processor accepts, and the current one.
    for (int in = 0; in <= 8; ++in)
    {
        // Outputs start at 1, so a layout with no output is never offered. Inputs may be 0, as in
        // the pair 0 in, 2 out.
        for (int out = 1; out <= 8; ++out)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (channelSetFor (in));
            layout.outputBuses.add (channelSetFor (out));

            if (processor->checkBusesLayoutSupported (layout))
                channelInfos.push_back ({ static_cast<SInt16> (in), static_cast<SInt16> (out) });
        }
    }

    inputChannels = processor->getMainBusNumInputChannels();
    outputChannels = processor->getMainBusNumOutputChannels();

    // If the processor's current layout is not among the probed pairs (for example, more than 8
    // channels), it is appended, so the host sees it and initialize's support check accepts it.
    const auto current = std::find_if (channelInfos.begin(), channelInfos.end(), channelPair (inputChannels, outputChannels));
    if (current == channelInfos.end())
        channelInfos.push_back ({ static_cast<SInt16> (inputChannels), static_cast<SInt16> (outputChannels) });

    // Published in the order of their identifiers, which depend on the ID strings alone.
    for (const auto& row : halvora::parameterTable)
    {
        // The table row's index selects the processor parameter. Rows whose parameter is not
        // ranged are skipped and never published.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[static_cast<int> (row.index)]);

        if (ranged == nullptr)
            continue;

        PublishedParameter published;
        published.id = parameterIdFor (row.id);
        published.parameter = ranged;
        published.name = row.name;
        published.numChoices = row.numChoices;

        for (int i = 0; i < row.numChoices; ++i)
            published.valueStrings.push_back (row.choices[i]);

        parameters.push_back (std::move (published));
    }

    // Sorted by ID so findParameter can binary-search. The stable sort keeps table order among
    // equal IDs.
    std::stable_sort (parameters.begin(), parameters.end(), [] (const PublishedParameter& a, const PublishedParameter& b) { return a.id < b.id; });

    // Sized to all of the processor's parameters; entries for unpublished ones keep the value 0.
    idByIndex.resize (static_cast<size_t> (processor->getParameters().size()));

    for (auto& p : parameters)
    {
        // Pointers are taken only after the sort, because sorting moves the elements and their
        // strings.
        for (const auto& text : p.valueStrings)
            p.valueStringPointers.push_back (text.c_str());

        p.valueStringArray = { static_cast<UInt32> (p.valueStringPointers.size()), p.valueStringPointers.data() };
        parameterIds.push_back (p.id);

        // Skips any parameter whose index lies outside the processor's list.
        if (juce::isPositiveAndBelow (p.parameter->getParameterIndex(), static_cast<int> (idByIndex.size())))
            idByIndex[static_cast<size_t> (p.parameter->getParameterIndex())] = p.id;
    }

    // Room for every event the queue can hold, so that handing them over never allocates.
    midi.ensureSize (MidiEventQueue::capacity);
    // Registers for parameter and change callbacks; the destructor unregisters before the
    // processor goes away.
    processor->addListener (this);

    const auto library = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // Three parents up from the executable (bundle/Contents/MacOS/binary) gives the bundle
    // directory, which getViewProperty hands to the host.
    bundleLocation = library.getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName().toStdString();
    viewClassName = ("JUCE_AUCocoaViewClass_" + viewClassSuffix()).toStdString();
}

HalvoraAudioUnit::~HalvoraAudioUnit()
{
    processor->removeListener (this);
    // Drops any queued handleAsyncUpdate, so it cannot run against a destroyed object.
    cancelPendingUpdate();

    // releaseResources is called only to pair with a prepareToPlay that initialize made.
    if (initialised)
        processor->releaseResources();
}

//==============================================================================
OSStatus HalvoraAudioUnit::initialize()
{
    // A second call changes nothing; a new format takes effect only after uninitialize.
    if (initialised)
        return noErr;

    // The pair must be one the host was offered, and the processor must still accept the layout.
    const auto supported = std::any_of (channelInfos.begin(), channelInfos.end(), channelPair (inputChannels, outputChannels));

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSetFor (inputChannels));
    layout.outputBuses.add (channelSetFor (outputChannels));

    if (! supported || ! processor->setBusesLayout (layout))
        return kAudioUnitErr_FormatNotSupported;

    const auto maxFrames = static_cast<int> (maxFramesPerSlice);
    processor->setRateAndBufferSizeDetails (sampleRate, maxFrames);
    processor->prepareToPlay (sampleRate, maxFrames);

    // At least one channel, so the buffer is never zero-wide even for 0 in, 0 out.
    renderBuffer.setSize (juce::jmax (inputChannels, outputChannels, 1), maxFrames);
    // Room for the AudioBufferList header plus one AudioBuffer per input channel (at least one),
    // zero-filled.
    inputListStorage.calloc (sizeof (AudioBufferList) + sizeof (AudioBuffer) * static_cast<size_t> (juce::jmax (1, inputChannels)));

    // MIDI sent before the host started belongs to no block. Nothing renders before this
    // returns, so this thread may empty the queue in the render thread's place.
    midiQueue.discardAll();
    // Clears any request raised earlier, since the queue was just emptied.
    midiDiscardRequested = false;

    initialised = true;
    return noErr;
}

OSStatus HalvoraAudioUnit::uninitialize()
{
    if (initialised)
        processor->releaseResources();

    // The flag is cleared either way, so repeated calls are harmless.
    initialised = false;
    return noErr;
}
