// Rendering: the slice itself, the host's notifications around it, and the properties that
// shape it (latency, tail, the largest slice, bypass and the input callback).

#include "AUProperty.h"
#include "DoorFloatMode.h"
#include "HalvoraAudioUnit.h"
#include "hosting/HostBlock.h"

#include <cstring>

// Checks run in a fixed order: initialised, then bus 0, then the frame count, then one output
// buffer per channel. Any failure returns before the pre-render notify, so notify callbacks only
// ever see calls that reach renderSlice. After the slice, the post-render notify reports the same
// status the host gets back.
OSStatus HalvoraAudioUnit::render (AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                                   UInt32 outputBus, UInt32 numFrames, AudioBufferList* ioData)
{
    // A call the unit cannot take at all is refused before any notification, as in the base.
    if (! initialised)
        return kAudioUnitErr_Uninitialized;

    if (outputBus != 0)
        return kAudioUnitErr_InvalidElement;

    // maxFramesPerSlice caps every slice. For example, with a cap of 512, a request for 1024
    // frames is refused here and renderSlice never runs.
    if (numFrames > maxFramesPerSlice)
        return kAudioUnitErr_TooManyFramesToProcess;

    // renderSlice writes one mono buffer per output channel, so the host's list must hold exactly
    // outputChannels buffers.
    if (ioData == nullptr || ioData->mNumberBuffers != static_cast<UInt32> (outputChannels))
        return kAudio_ParamError;

    AudioUnitRenderActionFlags noFlags = 0;
    auto& flags = ioActionFlags != nullptr ? *ioActionFlags : noFlags;

    renderNotifies.refresh();
    // The flags passed on carry PreRender added, but the variable itself keeps the host's bits for
    // the post-render notify.
    renderNotifies.notify (flags | kAudioUnitRenderAction_PreRender, timeStamp, outputBus, numFrames, ioData);

    const auto status = renderSlice (timeStamp, numFrames, ioData);

    // A successful slice has written every output buffer, so a host hint that the output is silent
    // is cleared.
    if (status == noErr)
        flags &= ~static_cast<AudioUnitRenderActionFlags> (kAudioUnitRenderAction_OutputIsSilence);

    // PostRenderError is added only when the slice failed; the failing status is still returned to
    // the host unchanged.
    renderNotifies.notify (flags | kAudioUnitRenderAction_PostRender | (status != noErr ? kAudioUnitRenderAction_PostRenderError : 0U),
                           timeStamp, outputBus, numFrames, ioData);
    return status;
}

OSStatus HalvoraAudioUnit::renderSlice (const AudioTimeStamp* timeStamp, UInt32 numFrames, AudioBufferList* ioData)
{
    // With no render callback set there is no input to pull, so the slice stops before touching
    // any buffer.
    if (inputCallback.inputProc == nullptr)
        return kAudioUnitErr_NoConnection;

    const auto frames = static_cast<int> (numFrames);
    // Each buffer is non-interleaved float; for example, 256 frames gives 1024 bytes per channel.
    const auto bytes = numFrames * sizeof (float);

    // Pull the input into our own buffers; the host may hand back buffers of its own.
    auto* input = reinterpret_cast<AudioBufferList*> (inputListStorage.get());
    // Each input buffer points at a renderBuffer channel, so a host that fills the buffers in
    // place writes straight into renderBuffer.
    input->mNumberBuffers = static_cast<UInt32> (inputChannels);

    for (int c = 0; c < inputChannels; ++c)
        input->mBuffers[c] = { 1, static_cast<UInt32> (bytes), renderBuffer.getWritePointer (c) };

    AudioUnitRenderActionFlags pullFlags = 0;

    // Input is pulled from bus 0 for this slice's time stamp; a failed pull returns the host's own
    // status.
    if (const auto status = inputCallback.inputProc (inputCallback.inputProcRefCon, &pullFlags, timeStamp, 0, numFrames, input);
        status != noErr)
        return status;

    for (int c = 0; c < inputChannels; ++c)
    {
        const auto* data = static_cast<const float*> (input->mBuffers[c].mData);

        // The host may swap in its own pointers; a null pointer or one shorter than the slice is
        // refused before any copy.
        if (data == nullptr || input->mBuffers[c].mDataByteSize < bytes)
            return kAudio_ParamError;

        // The copy happens only when the host handed back a different buffer; data filled in place
        // is already where processBlock reads it.
        if (data != renderBuffer.getReadPointer (c))
            std::memcpy (renderBuffer.getWritePointer (c), data, bytes);
    }

    // Channels past the input count, such as channel 1 with mono input and stereo output, are
    // zeroed so the processor never reads the previous slice's samples.
    for (int c = inputChannels; c < renderBuffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::clear (renderBuffer.getWritePointer (c), frames);

    // What the host sent since the last render goes with this block. The buffer has room
    // for a full queue, so this allocates nothing.
    midi.clear();

    // exchange(false) takes a reset request exactly once; reset sets the flag from another thread,
    // and only this thread touches the queue.
    if (midiDiscardRequested.exchange (false))
        midiQueue.discardAll();

    // Event offsets past the slice are clamped to its last frame. For example, 128 frames and
    // offset 200 give 127. jmax keeps this at 0 when there are no frames.
    const auto lastFrame = juce::jmax (0, frames - 1);
    midiQueue.popSome ([this, lastFrame] (const juce::uint8* data, int size, UInt32 offset) {
        midi.addEvent (data, size, static_cast<int> (juce::jmin<UInt32> (offset, static_cast<UInt32> (lastFrame))));
    });

    // The block refers to renderBuffer's channels cut to this slice's length, without copying.
    juce::AudioBuffer<float> block (renderBuffer.getArrayOfWritePointers(), renderBuffer.getNumChannels(), frames);

    // Bypassed, processBlock is skipped, so the output is the pulled input (with zeroed extra
    // channels), and the popped MIDI is dropped.
    if (bypass.load (std::memory_order_relaxed) == 0)
    {
        // Its lifetime spans exactly the processBlock call.
        const halvora::DoorFloatMode flush;
        processor->processBlock (block, midi);
    }

    for (int c = 0; c < outputChannels; ++c)
    {
        auto& out = ioData->mBuffers[c];

        // A null mData asks the unit to supply the memory, so the buffer is pointed at
        // renderBuffer's channel. Otherwise the samples are copied unless the host passed that
        // same channel.
        if (out.mData == nullptr)
            out.mData = renderBuffer.getWritePointer (c);
        else if (out.mData != renderBuffer.getReadPointer (c))
            std::memcpy (out.mData, renderBuffer.getReadPointer (c), bytes);

        // Every output buffer is described as one channel of numFrames floats, whatever sizes the
        // host had set.
        out.mNumberChannels = 1;
        out.mDataByteSize = static_cast<UInt32> (bytes);
    }

    return noErr;
}

OSStatus HalvoraAudioUnit::reset (AudioUnitScope, AudioUnitElement)
{
    // The processor is reset on the calling thread; the MIDI queue is left to the render thread.
    processor->reset();

    // The render thread owns the waiting events; it drops them before its next block.
    midiDiscardRequested = true;
    return noErr;
}

OSStatus HalvoraAudioUnit::addRenderNotify (AURenderCallback proc, void* userData)
{
    return renderNotifies.add (proc, userData);
}

OSStatus HalvoraAudioUnit::removeRenderNotify (AURenderCallback proc, void* userData)
{
    return renderNotifies.remove (proc, userData);
}

//==============================================================================
OSStatus HalvoraAudioUnit::getRenderingProperty (AudioUnitPropertyID id, void* outData, UInt32* ioDataSize)
{
    switch (id)
    {
        // Audio Units report latency in seconds, so the processor's sample count is divided by the
        // sample rate.
        case kAudioUnitProperty_Latency: return AUProperty::write (outData, ioDataSize, processor->getLatencySamples() / sampleRate);
        case kAudioUnitProperty_TailTime: return AUProperty::write (outData, ioDataSize, processor->getTailLengthSeconds());
        case kAudioUnitProperty_MaximumFramesPerSlice: return AUProperty::write (outData, ioDataSize, maxFramesPerSlice);
        case kAudioUnitProperty_BypassEffect: return AUProperty::write (outData, ioDataSize, bypass.load());
        default: return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus HalvoraAudioUnit::setRenderingProperty (AudioUnitPropertyID id, AudioUnitElement element, const void* inData, UInt32 inDataSize)
{
    using AUProperty::Taken;

    switch (id)
    {
        case kAudioUnitProperty_MaximumFramesPerSlice:
            // Each case hands AUProperty::take the value's type, the status for a refused value,
            // the rule that stores it, and the change notification.
            return AUProperty::take<UInt32> (
                inData, inDataSize, kAudioUnitErr_InvalidPropertyValue,
                [this] (UInt32 frames) {
                    // Zero frames and anything above largestHostBlock are refused with
                    // InvalidPropertyValue.
                    if (frames == 0 || frames > halvora::largestHostBlock)
                        return Taken::refusal (kAudioUnitErr_InvalidPropertyValue);

                    // The initialised flag goes along with the store, since render checks every
                    // slice against this value.
                    return AUProperty::storeUnlessInitialised (maxFramesPerSlice, frames, initialised);
                },
                [this] { propertyChanged (kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0); });

        case kAudioUnitProperty_BypassEffect:
            return AUProperty::take<UInt32> (
                inData, inDataSize, kAudio_ParamError,
                [this] (UInt32 value) {
                    // Any nonzero value is stored as 1, so the getter only ever reports 0 or 1.
                    // For example, 2 becomes 1.
                    bypass = value != 0 ? 1 : 0;
                    return Taken::change();
                },
                [this] { propertyChanged (kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0); });

        case kAudioUnitProperty_SetRenderCallback:
            return AUProperty::take<AURenderCallbackStruct> (
                inData, inDataSize, kAudio_ParamError,
                [this] (const AURenderCallbackStruct& callback) {
                    // A callback whose inputProc is null makes every later slice return
                    // NoConnection.
                    inputCallback = callback;
                    return Taken::change();
                },
                [this, element] { propertyChanged (kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, element); });

        default:
            return kAudioUnitErr_PropertyNotWritable;
    }
}
